#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/server_group.h"
#include "ui/kit/gdi.h"
#include "ui/kit/image.h"
#include "ui/kv_dialog_ex.h"
#include "ui/static_kv.h"

// The tip a non-VIP user sees on a VIP-only row: the tip window of the program, behind
// this small interface so the list does not depend on how that window is made.
class ServerListTip {
public:
    virtual ~ServerListTip() = default;
    // Text in the ANSI code page; the tip sizes itself to it, shows and hides by itself.
    virtual void Show(const std::string& text) = 0;
    virtual void Hide() = 0;
};

// The server groups the user may connect through, one row per group whose chosen server
// is valid: picture, name, ping time and a selection mark. The back button hands the
// marked row to the owner: the row clicked at this showing, else the chosen group's row,
// else -1, so that backing out without a click changes nothing.
class CDlgServerList : public CKvDialogEx {
public:
    CDlgServerList();
    ~CDlgServerList() override;

    void CreateCustomControls() override;
    void OnBackButton() override;
    bool OnLButtonDownAt(UINT flags, int x, int y) override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void InitControls() override;
    void RefreshData() override;

    void EnsureRows(int n);
    void FillRows(const std::vector<ServerGroupA>& list, const ServerGroupA& current);
    void SetRowIcon(const ServerGroupA& group, int row);
    void UpdatePings(const std::vector<ServerGroupA>& list);
    void SelectRow(int row);
    // The tip's window: the program's tip window (CDlgTips), made hidden.
    virtual std::unique_ptr<ServerListTip> CreateVipTip();

    kit::Bitmap selectedMarkImage;
    kit::Bitmap unselectedMarkImage;
    kit::Bitmap backgroundImage;
    int rowCount = 0;
    int selectedRow = -1;
    HWND groupHeader = nullptr;
    HWND pingHeader = nullptr;
    HWND hintText = nullptr;
    std::vector<HWND> rowIcons;
    std::vector<HWND> rowNames;
    std::vector<HWND> rowPings;
    std::vector<std::unique_ptr<CStaticKv>> rowMarks;
    std::vector<std::unique_ptr<kit::Image>> rowPictures;
    std::vector<std::string> rowPicturePaths;
    std::vector<ServerGroupA> groups;
    std::unique_ptr<ServerListTip> vipTip;

    static constexpr int kInitialRows = 15;
    static constexpr int kHeadingBottom = 71;
    static constexpr int kRowHeight = 56;
    static constexpr UINT kPingTimer = 1;
    static constexpr UINT kTipTimer = 2;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnPaint();
    void ShowRow(int row, bool show);
};
