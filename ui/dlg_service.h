#pragma once
#include <array>
#include <memory>
#include <vector>
#include "model/service.h"
#include "ui/dlg_buy_record.h"
#include "ui/gray_view_dlg_base.h"
#include "ui/kit/gdi.h"
#include "ui/rgn_dlg_service_buy_tip.h"
#include "ui/static_kv.h"

class IDataStore;
class IVpnTaskManager;

// The service packages with their prices per 30 days and in total; a click buys one in
// the browser while the window dims itself under the payment tip.
class CDlgServices : public CGrayViewDlgBase {
public:
    static constexpr UINT kTemplateId = 134;
    static constexpr int kMaxRows = 6;
    static constexpr int kRowPitch = 70;
    // The window's height with up to five rows; the sixth row makes it a row taller.
    static constexpr int kBaseHeight = 435;
    static constexpr int kRowsInBaseHeight = 5;
    static constexpr UINT kNoteId = 1037;
    static constexpr UINT kRecordsLinkId = 1036;
    static constexpr UINT kFirstBuyButtonId = 1043;
    static constexpr UINT kFirstPriceLabelId = 1049;
    static constexpr UINT kFirstNameId = 1055;
    static constexpr UINT kFirstMonthlyId = 1061;
    static constexpr UINT kRowIconIds[kMaxRows] = {1038, 1039, 1040, 1041, 1042, 1067};

    // Lists the packages of `store` and buys through `tasks`; its records window and
    // payment tip are made with the same. Neither owned.
    CDlgServices(IDataStore* store, IVpnTaskManager* tasks);

    void ShowDialog() override;
    void OnBackButton() override;
    void OnUserMessage(MSG* msg) override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void InitControls() override;
    void RefreshData() override;

    void ShowServices(const std::vector<Service>& services);
    // The window's height for so many rows shown.
    static int HeightForRows(int rows);
    // False, and nothing bought, while a payment is under way.
    bool BuyService(int row);
    void OnRecordsLink();

    CStaticKv recordsLink;
    std::array<CStaticKv, kMaxRows> priceLabels;
    std::array<CStaticKv, kMaxRows> buyButtons;
    std::array<HWND, kMaxRows> nameTexts{};
    std::array<HWND, kMaxRows> monthlyTexts{};
    std::array<HWND, kMaxRows> rowIcons{};
    // Per column, row order: icons, names, monthly prices, buy buttons, price labels.
    std::array<std::array<HWND, kMaxRows>, 5> rowControls{};
    std::unique_ptr<CDlgRecords> recordsWindow;
    std::unique_ptr<CRgnDlgServiceBuyTip> paymentTip;
    int rowsShown = 0;
    // From a purchase until the payment tip is closed: the window is greyed under the tip.
    bool paying = false;
    // A new package list came while paying: shown once the tip is closed.
    bool refreshDue = false;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void CreateOwnedWindows();
    void RegisterRowControls();
    void FillRow(const Service& service, int row);
    void ShowRow(int row, bool show);
    void LeaveGreyMode();
    void OnPaint();

    IDataStore* const store;
    IVpnTaskManager* const tasks;
    kit::Bitmap rowIconImage, buyImage;
    kit::Brush plateBrush;  // the buy plate's colour
};
