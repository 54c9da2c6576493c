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
