#pragma once
#include <windows.h>
#include <vector>

// Runs every queued message of this thread through the kit's loop step. Quit messages
// end no loop here: they are collected instead.
std::vector<MSG> PumpPending();

// Takes a posted message of the given id for `window` out of the queue, if there is one.
bool TakePosted(HWND window, UINT message, MSG* found);

// A click on a static control with the notify style, as the control reports it to its
// dialog; `control` when the id is not unique in the dialog.
void ClickControl(HWND dialog, int id, HWND control = nullptr);

// The window's own visibility flag, whatever its parent's.
bool Shown(HWND window);

// The purchase switch, through the service's store-check text against our version.
void SetPurchaseEnabled(bool enabled);
