/*
 * Wraps the Win32 calls that place, fill, show and read a dialog's controls, addressed by id.
 * PlaceTexts applies a whole layout table through the single-control functions.
 */
#include "ui/control_layout.h"
#include "foundation/ansi_text.h"

void PlaceControl(HWND dialog, int id, int x, int y, int w, int h) {
    // Only the width is tested: a negative one adds SWP_NOSIZE, and the height is then ignored as
    // well.
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (w < 0 ? SWP_NOSIZE : 0);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, w, h, flags);
}

void SetControlFont(HWND dialog, int id, HFONT font) {
    SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void SetControlText(HWND dialog, int id, const std::string& ansiText) {
    SetDlgItemTextW(dialog, id, AnsiToWide(ansiText).c_str());
}

void SetControlPicture(HWND dialog, int id, HBITMAP picture) {
    SendDlgItemMessageW(dialog, id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

void PlaceTexts(HWND dialog, std::initializer_list<TextPlace> texts) {
    for (const TextPlace& t : texts) {
        if (t.text) SetDlgItemTextW(dialog, t.id, t.text);
        SetControlFont(dialog, t.id, t.font);
        PlaceControl(dialog, t.id, t.x, t.y, t.w, t.h);
    }
}

void ShowControl(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

std::wstring ControlText(HWND control) {
    // One extra character makes room for the terminator, and the text is then cut to the count
    // really copied: for "abc" the buffer holds 4 and the result 3. An empty control gives an
    // empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}
