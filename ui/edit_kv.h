#pragma once
#include "ui/kit/control.h"

// The digit edit: typing yields only digits, never more than maxLength of them, and
// Ctrl+V pastes nothing.
class CEditKv : public kit::Control {
public:
    CEditKv() = default;

    virtual bool IsFull();
    virtual bool HasSelection();
    BOOL PreTranslateMessage(MSG* msg) override;

    int maxLength = 10;
    // Set and cleared by the owner while a placeholder text shows; a typed digit clears it.
    bool placeholderShown = false;
};
