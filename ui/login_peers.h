#pragma once
#include <windows.h>
#include <memory>
#include <string>

class CKvDialogEx;

// What the login window calls on the windows it owns: the main window with its panels and
// sub-windows, the notice window and the tip window. Each page is created hidden, without
// a parent, by the factories below.
class IMainPage {
public:
    virtual ~IMainPage() = default;
    virtual CKvDialogEx& Dialog() = 0;
    virtual void RefreshData() = 0;
    virtual void RefreshConnectState() = 0;
    virtual void RefreshUserPanel() = 0;
    // The account panel's own refresh (the address service's switches reached it).
    virtual void RefreshUserPanelData() = 0;
    virtual void SetTipsText(const std::string& text) = 0;
    // The change-password window's reaction to its result.
    virtual void OnChangeResult(WPARAM ok) = 0;
    // The service-package and purchase-record windows' refreshes.
    virtual void RefreshServices() = 0;
    virtual void RefreshBuyRecords() = 0;
    // The connection panel's mode pictures.
    virtual void UpdateModeImages() = 0;
};

class INoticePage {
public:
    virtual ~INoticePage() = default;
    virtual CKvDialogEx& Dialog() = 0;
    virtual void RefreshNotice() = 0;
};

class ITipsPage {
public:
    virtual ~ITipsPage() = default;
    virtual CKvDialogEx& Dialog() = 0;
    virtual void SetTipText(const std::string& text) = 0;
    virtual void FitHeightToText(const std::string& text) = 0;
};

std::unique_ptr<IMainPage> CreateMainPage();
std::unique_ptr<INoticePage> CreateNoticePage();
std::unique_ptr<ITipsPage> CreateTipsPage();
