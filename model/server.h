/*
 * Holds one server as plain text fields in two layers: the base has what is needed to show and
 * ping it, the derived class adds the connection settings and the texts as they were received. The
 * setters store what they are given without checking, converting or deciphering it, so whoever
 * fills a server supplies both forms. There is no lock here; sharing between threads relies on the
 * store that holds the servers.
 */
#pragma once
#include <string>

#include "foundation/kv_ping.h"
#include "model/model_base.h"

// A proxy server with its ping state.
class Server : public ModelBase, public KvPing {
public:
    Server() = default;
    // The defaulted copy carries the ModelBase flags and the KvPing part along with the fields,
    // none of which CopyFrom transfers.
    Server(const Server&) = default;
    Server& operator=(const Server&) = default;

    // Copies nothing: a server is copied as a value.
    bool CopyFrom(const ModelBase* source) override { return source != nullptr; }
    // Also changes the ping target, since GetPingHost reads the same field. The data store looks a
    // server up by group id and host, so a ping result reported under the old host no longer
    // matches.
    virtual void SetHost(const std::string& text) { host = text; }
    virtual void SetShortName(const std::string& text) { shortName = text; }
    virtual void SetId(const std::string& text) { id = text; }

    std::string GetPingHost() override { return host; }
    std::string GetHost() const { return host; }
    std::string GetShortName() const { return shortName; }
    std::string GetId() const { return id; }

protected:
    std::string host;  // deciphered "nasname": the ping target and the agent's server
    std::string shortName;
    std::string id;
};

// A server with everything the agent needs to reach it, and the enciphered texts as
// received.
class SServer : public Server {
public:
    SServer() = default;
    SServer(const SServer&) = default;
    SServer& operator=(const SServer&) = default;

    void SetPorts(const std::string& text) { ports = text; }
    void SetSecret(const std::string& text) { secret = text; }
    void SetStarosPassword(const std::string& text) { starosPassword = text; }
    void SetLocalPort(const std::string& text) { localPort = text; }
    void SetSsrProtocol(const std::string& text) { ssrProtocol = text; }
    void SetSsrObfs(const std::string& text) { ssrObfs = text; }
    void SetSsrObfsParam(const std::string& text) { ssrObfsParam = text; }
    void SetCheckConn(const std::string& text) { checkConn = text; }
    // Setting a raw text leaves its readable counterpart as it was; the two must be set separately
    // to stay in step.
    void SetRawNasName(const std::string& text) { rawNasName = text; }
    void SetRawPorts(const std::string& text) { rawPorts = text; }
    void SetRawSecret(const std::string& text) { rawSecret = text; }
    void SetRawStarosPassword(const std::string& text) { rawStarosPassword = text; }
    void SetRawLocalPort(const std::string& text) { rawLocalPort = text; }

    // The getters return copies, which stay usable after the server itself is replaced or
    // destroyed.
    std::string GetPorts() const { return ports; }
    std::string GetSecret() const { return secret; }
    std::string GetStarosPassword() const { return starosPassword; }
    std::string GetLocalPort() const { return localPort; }
    std::string GetSsrProtocol() const { return ssrProtocol; }
    std::string GetSsrObfs() const { return ssrObfs; }
    std::string GetSsrObfsParam() const { return ssrObfsParam; }
    std::string GetCheckConn() const { return checkConn; }
    std::string GetRawNasName() const { return rawNasName; }
    std::string GetRawPorts() const { return rawPorts; }
    std::string GetRawSecret() const { return rawSecret; }
    std::string GetRawStarosPassword() const { return rawStarosPassword; }
    std::string GetRawLocalPort() const { return rawLocalPort; }

private:
    // Ports are kept as text, so code that needs a number has to parse it and handle an empty
    // value.
    std::string ports;
    std::string secret;  // the AEAD cipher
    std::string starosPassword;
    std::string localPort;
    std::string ssrProtocol;
    std::string ssrObfs;
    std::string ssrObfsParam;
    // rawNasName pairs with host in the base class, and the other four raw texts with the fields
    // of the same name above. The ssr fields and checkConn have no raw form.
    std::string rawNasName;
    std::string rawPorts;
    std::string rawSecret;
    std::string rawStarosPassword;
    std::string rawLocalPort;
    std::string checkConn;  // "1": check connectivity after connecting
};
