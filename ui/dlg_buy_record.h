#pragma once
#include <array>
#include <memory>
#include <vector>
#include "model/buy_record.h"
#include "ui/kit/gdi.h"
#include "ui/kv_dialog_ex.h"
#include "ui/static_kv.h"

class IDataStore;

// The account's purchase records, five to a page, with previous and next page buttons;
// a picture in place of the list when there are none.
class CDlgRecords : public CKvDialogEx {
public:
    static constexpr UINT kTemplateId = 135;
    static constexpr int kRowsPerPage = 5;
    static constexpr UINT kTitleId = 1096;
    static constexpr UINT kPagePlateId = 1098;
    static constexpr UINT kPrevId = 1097;
    static constexpr UINT kNextId = 1099;
    static constexpr UINT kPageLabelId = 1100;
    static constexpr UINT kEmptyPictureId = 1101;
    // Per row: order-number, plan-name, price and date labels, then the four values.
    static constexpr UINT kRowIds[kRowsPerPage][8] = {
        {1057, 1056, 1058, 1059, 1060, 1061, 1062, 1063}, {1064, 1065, 1066, 1067, 1068, 1069, 1070, 1071},
        {1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079}, {1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087},
        {1088, 1089, 1090, 1091, 1092, 1093, 1094, 1095}};

    // Shows the purchase records of `store`, not owned.
    explicit CDlgRecords(IDataStore* store);

    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void InitControls() override;
    void RefreshData() override;

    // False, with nothing changed, for a page outside the list.
    bool GoToPage(int n);
    void SetPageNumber(int n);

    kit::Bitmap prevImage, prevHoverImage, nextImage, nextHoverImage;
    int page = 1;
    HWND pageLabel = nullptr;
    CStaticKv prevButton;
    CStaticKv nextButton;
    // Column c holds the five rows' controls of column c, in the order of kRowIds.
    std::array<std::array<HWND, kRowsPerPage>, 8> rowControls{};
    bool hasRecords = false;
    HWND emptyPicture = nullptr;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    std::vector<BuyRecord> CopyRecords();
    bool GetPageSlice(const std::vector<BuyRecord>& records, int n, std::vector<BuyRecord>& slice);
    void ShowRows(const std::vector<BuyRecord>& slice);
    void FillRow(int row, const BuyRecord& record);
    void HideRow(int row);
    void RegisterRowControls();
    void OnPaint();

    IDataStore* const store;
    kit::Bitmap pagePlateImage, emptyImage;
    kit::Brush pagePlateBrush;  // the page number's box, in the plate's colour
};
