#pragma once
#include <string>
#include "ui/kv_dialog_ex.h"

// A short message in a translucent black rounded box in the middle of the screen, which
// hides itself two seconds after it shows. Callers: SetTipText, FitHeightToText (same
// text), ShowDialog.
class CDlgTips : public CKvDialogEx {
public:
    static constexpr UINT kTemplateId = 227;
    static constexpr UINT_PTR kHideTimer = 1;
    static constexpr UINT kShownMs = 2000;

    CDlgTips();

    void ShowDialog() override;
    int GetSavedTop() override;
    bool TracksPosition() override { return false; }
    void CreateMinimizeButton() override {}
    void OnCloseButton() override;
    void RefreshData() override;

    void SetTipText(const std::string& ansiText);
    // The new height takes effect at the next ShowDialog.
    void FitHeightToText(const std::string& ansiText);
    static int CountLines(const std::string& ansiText);

    std::wstring text;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnPaint();
};
