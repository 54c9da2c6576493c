#pragma once

// The system's network-alive test (SensApi, looked up at run time); true when the system
// cannot tell.
bool IsNetworkAlive();
