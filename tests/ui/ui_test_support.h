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

// What the screen shows, as a person sees it: the X server's pixels, not a window's own
// drawing, which may be covered by a sibling's. The colours inside `area` (screen
// coordinates), row by row.
std::vector<COLORREF> ScreenPixels(const RECT& area);
// How many pixel columns inside `control` on the screen hold a pixel dark enough to be
// text, a text's smoothed edge or a caret (a channel below 0xC0): white backgrounds and the
// greys of the field frames and plates are lighter. Pure black is a window not painted yet
// (no text of ours is); a caret is a column or two wide.
int InkOnScreen(HWND control);
// Runs this thread's messages, then counts; again until `control` shows at least `columns`
// of ink on the screen, or for 3 s. The ink last counted. (Wine puts a window's drawing on
// the screen a moment after it is made.)
int WaitForInk(HWND control, int columns);
// A field's text: six digits or mask characters come to well over this; an empty field
// shows at most its caret.
constexpr int kTextInk = 8;
