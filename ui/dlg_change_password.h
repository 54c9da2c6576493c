#pragma once
#include <string>
#include "model/error_info.h"
#include "ui/edit_kv.h"
#include "ui/kit/gdi.h"
#include "ui/kv_dialog_ex.h"
#include "ui/static_kv.h"

// Lets the signed-in user replace the account's six-digit password: checks the input,
// starts the change through the task manager, shows progress, then the handler's text.
class CDlgChangePWD : public CKvDialogEx {
public:
    CDlgChangePWD();
    ~CDlgChangePWD() override;

    void HideDialog() override;
    void CreateMinimizeButton() override {}
    void CreateCloseButton() override {}
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void InitControls() override;
    void RefreshData() override;
    virtual void ResetInputs();

    void OnClickedOk();
    // The result of the request (wParam of the result message, and the result it carried),
    // handed on by the login window.
    void OnChangeResult(bool ok, const ErrorInfo& result);
    // Text in the ANSI code page; empty hides the icon.
    void SetStatus(const std::string& text, bool ok);
    // The system's network-alive test; the window tests put their own answer here.
    virtual bool IsNetworkAlive();

    kit::Bitmap errorIcon;
    kit::Bitmap successIcon;
    CStaticKv okButton;
    HWND statusIcon = nullptr;
    HWND statusText = nullptr;
    // From an accepted request until its result.
    bool busy = false;
    // The last result received: the status line takes its colour.
    ErrorInfo lastResult;
    CEditKv oldPasswordEdit;
    CEditKv newPasswordEdit;

    // One shot: the pause with the success text on screen before the window closes.
    static constexpr UINT kHideTimer = 1;
    static constexpr UINT kHidePauseMs = 200;
    // The progress text, refreshed while a request runs.
    static constexpr UINT kProgressTimer = 2;
    static constexpr UINT kProgressMs = 100;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDestroyHook() override;

private:
    void OnProgressTick();
    void OnHidePauseOver();
    std::wstring StatusTextNow() const;

    kit::Bitmap titleIcon;
    kit::Bitmap editFrame;
    kit::Bitmap okImage;
};
