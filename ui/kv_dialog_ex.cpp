#include "ui/kv_dialog_ex.h"
#include "client/messages.h"
#include "ui/kit/work_area.h"
#include "ui/kv_shared_objects.h"

namespace {

// Mouse and window coordinates are signed 16-bit halves: an x of -5 arrives as 0xFFFB, which
// LOWORD alone would read as 65531.
int SignedLow(LPARAM value) { return static_cast<short>(LOWORD(value)); }
int SignedHigh(LPARAM value) { return static_cast<short>(HIWORD(value)); }

}  // namespace

CKvDialogEx::CKvDialogEx(UINT templateId) : kit::Dialog(templateId) {
    // The first dialog constructed creates the shared objects; later ones find them made.
    if (!KvSharedObjectsCreated()) CreateKvSharedObjects(GetDesktopDpi());
}

CKvDialogEx::~CKvDialogEx() {
    // Destroyed here, while the derived hooks of this class still run.
    DestroyWindow();
}

int CKvDialogEx::GetDesktopDpi() {
    HMONITOR monitor = MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTONEAREST);
    // Looked up at run time, so the program also starts where SHCore.dll or the function is
    // absent; the screen context's horizontal DPI then serves instead.
    if (HMODULE shcore = LoadLibraryW(L"SHCore.dll")) {
        using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        const int effectiveDpi = 0;
        bool ok = monitor && getDpi && SUCCEEDED(getDpi(monitor, effectiveDpi, &x, &y));
        FreeLibrary(shcore);
        if (ok) return static_cast<int>(x);
    }
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

BOOL CKvDialogEx::OnInitDialog() {
    kit::Dialog::OnInitDialog();
    CreateMinimizeButton();
    CreateCloseButton();
    CreateBackButton();
    CreateCustomControls();
    SetBackgroundColor(RGB(0xFF, 0xFF, 0xFF));
    SetWindowPos(hwnd, HWND_TOP, 300, 300, width, height, SWP_HIDEWINDOW | SWP_NOREDRAW);
    InitControls();
    // Must follow the sizing above, because the region is cut from the client rectangle.
    ApplyRoundRegion();
    return TRUE;
}

std::unique_ptr<CStaticKv> CKvDialogEx::MakeTitleButton(UINT id, int x, int y, HBITMAP normal,
                                                        HBITMAP hover, UINT clickMessage) {
    auto button = std::make_unique<CStaticKv>();
    // Zero width and height set only the position; an SS_BITMAP static takes its size from its
    // picture.
    RECT at{x, y, x, y};
    if (!button->Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_NOTIFY, at, hwnd, id))
        return nullptr;
    button->SetNormalImage(normal);
    button->SetHoverImage(hover);
    // Without a hover picture, as for the back button, the hover effect stays off.
    button->SetHoverEnabled(hover != nullptr);
    button->SetClickMessage(clickMessage);
    button->SetImage(normal);
    return button;
}

void CKvDialogEx::CreateMinimizeButton() {
    // Title buttons are placed from the right edge: at a width of 400 this one starts at x = 346
    // and the close button at 372.
    minimizeButton = MakeTitleButton(kMinimizeButtonId, width - 54, 8, BitmapMinimize,
                                     BitmapMinimizeHover, WM_TITLE_MINIMIZE);
}

void CKvDialogEx::CreateCloseButton() {
    closeButton = MakeTitleButton(kCloseButtonId, width - 28, 8, BitmapClose, BitmapCloseHover,
                                  WM_TITLE_CLOSE);
}

void CKvDialogEx::CreateBackButton() {
    if (hasBackButton) backButton = MakeTitleButton(kBackButtonId, 10, 10, BitmapBack, nullptr, WM_TITLE_BACK);
}

std::unique_ptr<CStaticKv> CKvDialogEx::CreateImageButton(UINT id) {
    auto button = std::make_unique<CStaticKv>();
    RECT empty{0, 0, 0, 0};
    if (!button->Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BITMAP, empty, hwnd, id)) return nullptr;
    return button;
}

// A button may be absent, through an override that creates none, a missing back button or a failed
// creation, so each pointer is tested.
void CKvDialogEx::EnableTitleButtons(bool enable) {
    for (CStaticKv* button : {minimizeButton.get(), closeButton.get(), backButton.get()})
        if (button && button->GetSafeHwnd()) EnableWindow(button->GetSafeHwnd(), enable);
}

void CKvDialogEx::ShowDialog() {
    // The shadow first, where the window stands: the window's move takes it along.
    PlaceShadow(true);
    if (bringsToFrontOnShow) BringToFront();
    // Place, size and content are settled before the show command, so a hidden window appears
    // complete.
    Relayout();
    RefreshData();
    ApplyShowCommand(SW_SHOWNORMAL);
    if (shadow) RaiseOnScreen();
}

void CKvDialogEx::HideDialog() {
    PlaceShadow(false);
    ApplyShowCommand(SW_HIDE);
}

void CKvDialogEx::ApplyShowCommand(UINT showCommand) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    // The current placement is read first so that only the show command changes and the stored
    // positions are written back as they were.
    GetWindowPlacement(hwnd, &placement);
    placement.showCmd = showCommand;
    SetWindowPlacement(hwnd, &placement);
}

void CKvDialogEx::CreateShadow(UINT pngId) {
    shadow = std::make_unique<CShadow>();
    shadow->pngId = pngId;
    shadow->Create();
}

void CKvDialogEx::PlaceShadow(bool show) {
    // Remembered even when there is no shadow window, because WM_MOVE and WM_ACTIVATE replay the
    // last state.
    shadowVisible = show;
    if (!shadow || !shadow->GetSafeHwnd()) return;
    RECT at{};
    GetWindowRect(hwnd, &at);
    shadow->PlaceAround(hwnd, at.left, at.top, show);
}

void CKvDialogEx::BringToFront() {
    const UINT flags = SWP_HIDEWINDOW | SWP_NOREDRAW;
    const POINT at = ShownPlace();
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, width, height, flags);
    SetWindowPos(hwnd, HWND_NOTOPMOST, at.x, at.y, width, height, flags);
}

// The same topmost round trip as in BringToFront, but keeping place, size and visibility, and
// without taking the activation.
void CKvDialogEx::RaiseOnScreen() {
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void CKvDialogEx::Relayout() {
    if (shadow) shadow->FitHeight(height);  // before the move, which takes the shadow along
    const POINT at = ShownPlace();
    MoveWindow(hwnd, at.x, at.y, width, height, TRUE);
    // The move saves the place, but a window already there is not moved: the next window
    // opens where this one stands either way.
    if (TracksPosition()) SavedWindowPos = {static_cast<int>(at.x), static_cast<int>(at.y)};
    ApplyRoundRegion();
}

POINT CKvDialogEx::ShownPlace() { return kit::FitIntoWorkArea({GetSavedLeft(), GetSavedTop()}, {width, height}); }

int CKvDialogEx::GetSavedLeft() { return SavedWindowPos.x; }
int CKvDialogEx::GetSavedTop() { return SavedWindowPos.y; }
// An override returning false, as in CDlgTips, keeps that window's moves out of the shared
// position.
bool CKvDialogEx::TracksPosition() { return true; }

void CKvDialogEx::MinimizeWindow() { PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); }

// This default ends the message loop serving the main window, not just this dialog; a dialog that
// should merely close must override it. Without a main window it does nothing.
void CKvDialogEx::OnCloseButton() {
    if (MainWindowHandle) PostMessageW(MainWindowHandle, WM_QUIT, 0, 0);
}

void CKvDialogEx::OnBackButton() {
    HideDialog();
    Post(WM_SHOW_OWNER, 0, 0);
}

void CKvDialogEx::OnShowOwner() { ShowDialog(); }

// True lets the press start a window drag; an override returns false to keep the press for itself.
bool CKvDialogEx::OnLButtonDownAt(UINT, int, int) { return true; }
bool CKvDialogEx::OnLButtonUpAt(UINT, int, int) { return true; }

void CKvDialogEx::ApplyRoundRegion() {
    if (!hwnd) return;
    // For a top-level window this value is the owner. Clearing it frees the window from staying
    // above its owner and from being hidden when the owner is minimised.
    if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, 0);
    RECT client;
    GetClientRect(hwnd, &client);
    kit::Region region(CreateRoundRectRgn(0, 0, client.right, client.bottom, 10, 10));
    // The system takes the region only if the call succeeds; otherwise the wrapper keeps the
    // handle and deletes it.
    if (region && SetWindowRgn(hwnd, region, TRUE)) region.Release();  // the window owns it now
}

// Passes messages from WM_USER up, sent or posted, to OnUserMessage as a rebuilt MSG. Time and
// position are those of the last message the thread retrieved, so for a sent message they are not
// its own. Changes to this copy do not reach OnMessage.
void CKvDialogEx::BeforeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message < WM_USER) return;
    const DWORD position = GetMessagePos();
    MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()),
            {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))}};
    OnUserMessage(&msg);
}

void CKvDialogEx::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT window;
    GetWindowRect(hwnd, &window);
    // The same 10-pixel corner ellipse as the window region, so the border follows the rounded
    // edge.
    kit::Region outline(CreateRoundRectRgn(0, 0, window.right - window.left, window.bottom - window.top, 10, 10));
    FrameRgn(dc, outline, BrushBorder, 1, 1);
    EndPaint(hwnd, &paint);
}

void CKvDialogEx::OnNcLButtonDown(WPARAM hitTest, LPARAM point) {
    // Dragged as an outline: the window jumps once to its new place on release.
    dragFullWindows = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &dragFullWindows, 0);
    if (dragFullWindows) SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, FALSE, nullptr, 0);
    // DefWindowProcW runs the whole drag and returns when it ends, so the setting can be restored
    // right after. It is system-wide, hence changed only if it was on.
    DefWindowProcW(hwnd, WM_NCLBUTTONDOWN, hitTest, point);
    if (dragFullWindows) SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
}

bool CKvDialogEx::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_LBUTTONDOWN:
        // The press is posted again as one on the caption, which makes Windows start its own move
        // loop although the window has no title bar there.
        if (OnLButtonDownAt(static_cast<UINT>(wParam), SignedLow(lParam), SignedHigh(lParam)))
            PostMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(LOWORD(lParam), HIWORD(lParam)));
        return false;
    case WM_LBUTTONUP:
        OnLButtonUpAt(static_cast<UINT>(wParam), SignedLow(lParam), SignedHigh(lParam));
        return false;
    case WM_NCLBUTTONDOWN:
        OnNcLButtonDown(wParam, lParam);
        result = 0;
        return true;
    case WM_MOVE:
        if (TracksPosition()) SavedWindowPos = {SignedLow(lParam), SignedHigh(lParam)};
        // Replays the last visibility, so the shadow follows the window but does not appear beside
        // a hidden one.
        PlaceShadow(shadowVisible);
        return false;
    case WM_ACTIVATE:
        // Activated by other means than a click, with no window named as losing it: the
        // system may have raised the window alone, so the shadow goes back behind it.
        if (LOWORD(wParam) == WA_ACTIVE && lParam == 0) PlaceShadow(shadowVisible);
        return false;
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // Colour messages bypass the base call at the end because HandleCtlColor makes it itself
        // and then runs the hook.
        return HandleCtlColor(message, wParam, lParam, result);
    case WM_DESTROY:
        OnDestroyHook();
        return false;
    case WM_NCDESTROY:
        // Child windows are destroyed before their parent gets WM_NCDESTROY, so freeing the button
        // objects here takes no live control from the dialog. A later Create builds new ones
        // through OnInitDialog.
        shadow.reset();
        closeButton.reset();
        minimizeButton.reset();
        backButton.reset();
        return false;
    default:
        break;
    }
    if (message == WM_TITLE_MINIMIZE) { MinimizeWindow(); result = 0; return true; }
    if (message == WM_TITLE_CLOSE) { OnCloseButton(); result = 0; return true; }
    if (message == WM_TITLE_BACK) { OnBackButton(); result = 0; return true; }
    if (message == WM_SHOW_OWNER) { OnShowOwner(); result = 0; return true; }
    return kit::Dialog::OnMessage(message, wParam, lParam, result);
}
