#pragma once
#include <atomic>
#include <string>
#include <thread>
#include "ui/edit_kv.h"
#include "ui/kit/gdi.h"
#include "ui/kv_dialog_ex.h"
#include "ui/shadow.h"
#include "ui/static_kv.h"

// Lets the signed-in user replace the account's six-digit password: checks the input,
// starts the change through the task manager, shows progress, then the handler's text.
class CDlgChangePWD : public CKvDialogEx {
public:
    CDlgChangePWD();
    ~CDlgChangePWD() override;

    void ShowDialog() override;
    void HideDialog() override;
    void CreateMinimizeButton() override {}
    void CreateCloseButton() override {}
    void OnUserMessage(MSG* msg) override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void InitControls() override;
    void RefreshData() override;
    virtual void ResetInputs();

    void OnClickedOk();
    // The result of the request (wParam of the result message), handed on by the login window.
    void OnChangeResult(bool ok);
    // Text in the ANSI code page; empty hides the icon.
    void SetStatus(const std::string& text, bool ok);
    // The system's network-alive test.
    virtual bool IsNetworkAlive();

    kit::Bitmap errorIcon;
    kit::Bitmap successIcon;
    bool shadowVisible = false;
    std::unique_ptr<CShadow> shadow;
    CStaticKv okButton;
    HWND statusIcon = nullptr;
    HWND statusText = nullptr;
    // Read by the progress thread.
    std::atomic<bool> busy{false};
    CEditKv oldPasswordEdit;
    CEditKv newPasswordEdit;

    static constexpr UINT kHideTimer = 1;
    static constexpr UINT kHidePauseMs = 200;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroyHook() override;

private:
    static void ProgressThread(CDlgChangePWD* dialog, HWND window);
    void StopProgress();
    void PlaceShadow(bool show);
    std::wstring StatusTextNow() const;

    kit::Bitmap titleIcon;
    kit::Bitmap editFrame;
    kit::Bitmap okImage;
    std::thread progress;
};
