#include "agent/random_bytes.h"

#include <windows.h>

// RtlGenRandom: advapi32's generator, present since Windows XP.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

bool FillRandom(void* buffer, size_t length) {
    return SystemFunction036(buffer, static_cast<ULONG>(length)) != FALSE;
}
