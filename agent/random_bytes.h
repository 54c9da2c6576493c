#pragma once
#include <cstddef>

// Bytes from the system's cryptographic generator. False when it is not available.
bool FillRandom(void* buffer, size_t length);
