#pragma once
#include <windows.h>
#include <vector>

// Runs every queued message of this thread through the kit's loop step. Quit messages
// end no loop here: they are collected instead.
std::vector<MSG> PumpPending();

// Takes a posted message of the given id for `window` out of the queue, if there is one.
bool TakePosted(HWND window, UINT message, MSG* found);
