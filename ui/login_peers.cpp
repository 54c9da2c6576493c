// The pages the login window owns, as they stand until the full windows take their place:
// a main page that names the signed-in account and offers to switch it, a notice page that
// stays hidden, and a tip page that shows one line.
#include "ui/login_peers.h"

#include "client/messages.h"
#include "foundation/ansi_text.h"
#include "model/data_manager.h"
#include "connection/vpn.h"
#include "ui/kv_dialog_ex.h"
#include "ui/kv_shared_objects.h"

namespace {

constexpr UINT kMainTemplate = 131;
constexpr UINT kNoticeTemplate = 132;
constexpr UINT kTipsTemplate = 227;
constexpr int kAccountLineId = 1401;
constexpr int kSwitchAccountId = 1402;
constexpr int kTipLineId = 1403;

// Makes a visible child control with empty text. For a child window the menu argument carries its
// id, by which the pages later reach it through SetDlgItemTextW, so no handle needs to be kept;
// Windows destroys the child together with its parent.
HWND MakeChild(HWND parent, const wchar_t* windowClass, DWORD style, int id, int x, int y, int w, int h,
               HFONT font) {
    HWND child = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                 nullptr);
    // The control borrows the font without owning it, so a font passed here must outlive the
    // control, as the shared ones do.
    if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// Only the account line is live: the three data and user panel refreshes all end in RefreshData,
// while the other notifications of the interface are accepted and do nothing.
class MainStandIn : public CKvDialogEx, public IMainPage {
public:
    MainStandIn() : CKvDialogEx(kMainTemplate) {
        hasBackButton = false;
        height = 715;
    }
    CKvDialogEx& Dialog() override { return *this; }
    void RefreshData() override {
        // Without a window, a facade or its data manager the line is left as it was. The order
        // matters: GetInstance is reached only after Exists has said yes.
        if (!hwnd || !VPN::Exists() || !VPN::GetInstance()->dataManager) return;
        const User user = VPN::GetInstance()->dataManager->GetUser();
        // An invalid user blanks the line, so the name of an earlier account does not stay on
        // show.
        SetDlgItemTextW(hwnd, kAccountLineId, AnsiToWide(user.IsValid() ? user.GetUserName() : "").c_str());
    }
    void RefreshConnectState() override {}
    void RefreshUserPanel() override { RefreshData(); }
    void RefreshUserPanelData() override { RefreshData(); }
    void SetTipsText(const std::string&) override {}
    void OnChangeResult(WPARAM) override {}
    void RefreshServices() override {}
    void RefreshBuyRecords() override {}
    void UpdateModeImages() override {}

protected:
    // Makes the controls that RefreshData and OnCommand refer to by id; the account line starts
    // out empty until a refresh fills it.
    void InitControls() override {
        MakeChild(hwnd, L"STATIC", SS_CENTER, kAccountLineId, 20, 120, width - 40, 30, FontYaHei140);
        // Centred by its own width of 120: with the width at 322 it starts at x = 101.
        MakeChild(hwnd, L"BUTTON", BS_PUSHBUTTON, kSwitchAccountId, (width - 120) / 2, 180, 120, 32, FontYaHei100);
        SetDlgItemTextW(hwnd, kSwitchAccountId, L"\x5207\x63db\x5e33\x865f");  // "switch account"
    }
    bool OnCommand(WPARAM wParam, LPARAM) override {
        // Both halves are checked because a button can send other notifications under the same id;
        // whatever is not a click on this button returns false.
        if (LOWORD(wParam) != kSwitchAccountId || HIWORD(wParam) != BN_CLICKED) return false;
        // The click only posts the request; signing out is left to the receiver of the message.
        Post(WM_LOGOUT, 0, 0);
        return true;
    }
};

class NoticeStandIn : public CKvDialogEx, public INoticePage {
public:
    NoticeStandIn() : CKvDialogEx(kNoticeTemplate) {
        hasBackButton = false;
        height = 300;
    }
    CKvDialogEx& Dialog() override { return *this; }
    void RefreshNotice() override {}
    // Moves of this window must not change the shared position at which the other windows open.
    bool TracksPosition() override { return false; }
};

class TipsStandIn : public CKvDialogEx, public ITipsPage {
public:
    TipsStandIn() : CKvDialogEx(kTipsTemplate) {
        hasBackButton = false;
        height = 60;
    }
    CKvDialogEx& Dialog() override { return *this; }
    void SetTipText(const std::string& text) override {
        // A text given before the window exists is dropped, not kept for later, so the caller has
        // to set it once the window is there.
        if (hwnd) SetDlgItemTextW(hwnd, kTipLineId, AnsiToWide(text).c_str());
    }
    void FitHeightToText(const std::string&) override {}
    bool TracksPosition() override { return false; }

protected:
    // These two empty overrides, with hasBackButton false, leave the tip without title buttons.
    void CreateMinimizeButton() override {}
    void CreateCloseButton() override {}
    void InitControls() override {
        MakeChild(hwnd, L"STATIC", SS_CENTER, kTipLineId, 10, 20, width - 20, 24, FontYaHei100);
    }
};

}  // namespace

// The caller owns the page, and the reference from Dialog() is to the same object, so it is valid
// only while this pointer lives.
std::unique_ptr<IMainPage> CreateMainPage() { return std::make_unique<MainStandIn>(); }
std::unique_ptr<INoticePage> CreateNoticePage() { return std::make_unique<NoticeStandIn>(); }
std::unique_ptr<ITipsPage> CreateTipsPage() { return std::make_unique<TipsStandIn>(); }
