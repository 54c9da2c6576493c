#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "model/data_user.h"

// Host routes for the service's own servers through the current default gateway, added
// by a small batch in the data folder that runs hidden and is removed once it has run.
// Only dotted IPv4 addresses reach the batch: a host name is resolved first, anything
// else is left out, so no text from the service can become a command.
class RouteSetter : public DataUser {
public:
    static constexpr char kBatchName[] = "routeset.bat";

    explicit RouteSetter(IDataStore* store);
    ~RouteSetter() override = default;

    // The sign-in host, then the two fixed addresses (settings).
    bool SetRoutes();
    std::vector<std::string> GetHosts();

    // The host part of an address: all of it when it is made of digits and dots, else
    // what follows "://" up to the next "/". False when neither applies.
    static bool GetHostOfUrl(const std::string& address, std::string& host);
    // The dotted IPv4 addresses a host text stands for: itself, or its name's addresses
    // (a port is dropped); none for anything else.
    static std::vector<std::string> RouteAddresses(const std::string& host);
    static bool IsDottedIpv4(const std::string& text);
    static std::string BuildRouteBatch(const std::vector<std::string>& addresses);

    bool WriteAndRunRouteBatch(const std::vector<std::string>& hosts);

    // Runs the written batch and removes it afterwards: the command interpreter, hidden,
    // unless a test replaces it.
    std::function<bool(const std::string& batchPath)> runBatch;
};

// Runs the batch hidden through the command interpreter, which inherits no handle of
// ours (the link's sockets least of all); its input is at end of file, so the closing
// "pause" returns at once. Waits for the interpreter, at most 2 minutes or until
// `cancel` (an event, may be null) is set, and removes the file. Blocks: not for the
// window's thread.
bool RunBatchHiddenAndRemove(const std::string& batchPath, HANDLE cancel);
