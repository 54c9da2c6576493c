#pragma once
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

    // Runs the written batch and removes it afterwards; the command interpreter, hidden,
    // in the background, unless a test replaces it.
    std::function<bool(const std::string& batchPath)> runBatch;
};

// Starts the batch hidden with its input at end of file (its closing "pause" returns at
// once) and removes the file once the interpreter has ended.
bool RunBatchHiddenAndRemove(const std::string& batchPath);
