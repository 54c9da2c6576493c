// Precompiled for every target: windows.h alone costs ~1.5 s per unit.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <string>
#include <vector>
#include <memory>
#include <mutex>
