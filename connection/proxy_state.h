#pragma once
#include <cstdint>

enum ProxyState : int32_t {
    Idle = 0,
    CheckFailed = 1,
    Connecting = 2,
    Checking = 3,
    Connected = 4,
};

// 1 rule-based (PAC) routing, 0 global.
enum PacMode : uint8_t {
    PacModeGlobal = 0,
    PacModeRule = 1,
};

// Why a connection could not go on (WM_CONNECTION_FAILED): the window ends it and says so.
enum ConnectionFailure : uint32_t {
    // The user's own proxy settings could not be kept aside, so ours stayed off.
    FailureUserProxyNotKept = 1,
    // No agent can be started (no program, or no token for its link).
    FailureAgentUnavailable = 2,
};
