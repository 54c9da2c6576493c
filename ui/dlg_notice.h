#pragma once
#include <ctime>
#include <string>
#include "ui/kit/control.h"
#include "ui/kv_dialog_ex.h"

class IDataStore;
class IVpnTaskManager;
class Notice;

// The service's notice, right above the main window, while it is marked to pop up, not
// dismissed and not expired. Asks the service for the notice once a minute.
class CDlgNotice : public CKvDialogEx {
public:
    static constexpr UINT kTemplateId = 132;
    static constexpr UINT kTextId = 1052;
    static constexpr UINT_PTR kNoticeTimer = 1;
    static constexpr UINT kNoticePeriodMs = 60000;

    // Reads the notice from `store` and asks for it again through `tasks`; neither owned.
    CDlgNotice(IDataStore* store, IVpnTaskManager* tasks);

    void ShowDialog() override;
    int GetSavedTop() override;
    bool TracksPosition() override { return false; }
    void CreateMinimizeButton() override {}
    void OnCloseButton() override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void InitControls() override;

    void RefreshNotice();
    void FitHeightToText(const std::string& ansiText);
    void SetNoticeText(const std::string& ansiText);
    static int CountLines(const std::string& ansiText);
    // Strictly before its end time, read as local "%d-%d-%d %d:%d:%d"; an end time that
    // does not read as a valid local time counts as expired.
    static bool IsNoticeActive(const Notice& notice, time_t now);

    kit::Control noticeText;
    IDataStore* const store;
    IVpnTaskManager* const tasks;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
