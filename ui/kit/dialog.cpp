/*
 * Runs modeless and modal dialogs through one dialog procedure. Create passes the object as the
 * init parameter, and DialogProc binds it at WM_INITDIALOG; later messages find it by handle and
 * go to BeforeMessage, then to the virtual OnMessage. Messages arriving before the binding get
 * default handling. DoModal adds a message loop to Create, which EndDialog stops through shared
 * flags; outside that loop EndDialog hides the window and leaves it alive.
 */
#include "ui/kit/dialog.h"

namespace kit {

namespace {

// An empty template: DLGTEMPLATE, then empty menu, class and title arrays.
struct EmptyTemplate {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
};

// For these messages the dialog procedure's return value is the result itself. For others it says
// only whether the message was handled, and the result travels in DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

}  // namespace

Dialog::Dialog(UINT id) : templateId(id) {}

Dialog::~Dialog() { DestroyWindow(); }

bool Dialog::Create(HWND parent) {
    if (hwnd) return false;
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (templateId && FindResourceW(module, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5) /*RT_DIALOG*/)) {
        CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), parent, DialogProc,
                           reinterpret_cast<LPARAM>(this));
    } else {
        // All zeros: no child controls, no menu, the standard dialog class and no title.
        EmptyTemplate empty{};
        empty.header.style = fallbackStyle;
        CreateDialogIndirectParamW(module, &empty.header, parent, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    }
    // DialogProc sets hwnd while the creation call is still running, so hwnd tells whether the
    // window was made.
    return hwnd != nullptr;
}

INT_PTR Dialog::DoModal() {
    if (!Create(nullptr)) return -1;
    inModalLoop = true;
    endModal = false;
    modalResult = -1;
    MSG msg;
    while (!endModal) {
        // 0 means WM_QUIT and -1 an error; both end the dialog with -1.
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            modalResult = -1;
            break;
        }
        PumpMessage(msg);
    }
    inModalLoop = false;
    DestroyWindow();
    return modalResult;
}

void Dialog::EndDialog(INT_PTR result) {
    if (inModalLoop) {
        modalResult = result;
        endModal = true;
        // Wake the loop should nothing else be queued.
        if (hwnd) PostMessageW(hwnd, WM_NULL, 0, 0);
    } else if (hwnd) {
        ShowWindow(hwnd, SW_HIDE);
    }
}

void Dialog::DestroyWindow() {
    if (hwnd && IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

void Dialog::SetBackgroundColor(COLORREF color, bool repaint) {
    backgroundColor = color;
    // Deletes the previous brush, so a handle got earlier from GetBackgroundBrush must not be kept
    // across a colour change.
    backgroundBrush.Reset(CreateSolidBrush(color));
    if (repaint && hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

BOOL Dialog::PreTranslateMessage(MSG* msg) {
    // IsDialogMessageW dispatches what it handles, so its TRUE has to stop the loop from
    // dispatching the message again.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && hwnd)
        return IsDialogMessageW(hwnd, msg);
    return FALSE;
}

bool Dialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        if (OnCommand(wParam, lParam)) { result = 0; return true; }
        // A high word of 0 is a button click or a menu choice; other notifications from a control
        // with this id stay unhandled. OnCommand ran first and may have claimed the command.
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == 0) { OnOK(); result = 0; return true; }
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == 0) { OnCancel(); result = 0; return true; }
        return false;
    case WM_ERASEBKGND:
        if (!backgroundBrush) return false;
        {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, backgroundBrush);
        }
        result = TRUE;
        return true;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (!backgroundBrush) return false;
        // Static and button controls draw transparently over the background.
        if (message != WM_CTLCOLORDLG) SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        result = reinterpret_cast<LRESULT>(backgroundBrush.Get());
        return true;
    default:
        (void)lParam;
        return false;
    }
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->Bind(window);
        return self->OnInitDialog();
    }
    self = dynamic_cast<Dialog*>(Window::FromHandle(window));
    if (!self) return FALSE;
    self->BeforeMessage(message, wParam, lParam);
    LRESULT result = 0;
    bool handled = self->OnMessage(message, wParam, lParam, result);
    // Unbinding waits until OnMessage has returned, so overrides still have hwnd during their
    // cleanup. The object is not touched after PostNcDestroy.
    if (message == WM_NCDESTROY) {
        self->Unbind();
        self->PostNcDestroy();
        return FALSE;
    }
    if (!handled) return FALSE;
    if (ReturnsDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

bool Dialog::HandleCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The qualified call skips the virtual dispatch: a derived OnMessage that routes colour
    // messages here would otherwise call itself without end.
    if (!Dialog::OnMessage(message, wParam, lParam, result)) result = DefWindowProcW(hwnd, message, wParam, lParam);
    // The kinds are offsets from WM_CTLCOLORMSGBOX: WM_CTLCOLORSTATIC, 0x0138 - 0x0132, gives 6,
    // which is CTLCOLOR_STATIC.
    OnCtlColorHook(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX);
    return true;
}

}  // namespace kit
