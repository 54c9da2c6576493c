#pragma once

// What the request handlers tell the connection layer: the connectivity check's verdict
// and the account check's order to disconnect. The connection layer implements it and
// hands it to the task manager; until then the handlers tell nobody.
class IConnectionEvents {
public:
    virtual ~IConnectionEvents() = default;

    // The page came through the proxy (called on the web worker).
    virtual void OnCheckPassed() = 0;
    // The check failed or timed out (called on the web worker).
    virtual void OnCheckFailed() = 0;
    // The account was refused or its service stopped (called on the web worker).
    virtual void Disconnect() = 0;
};
