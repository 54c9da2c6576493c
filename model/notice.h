#pragma once
#include <cstdint>
#include <string>

#include "model/model_base.h"

// The service's notice. `dismissed` belongs to this client (the user closed the notice)
// and is never copied from an answer.
class Notice : public ModelBase {
public:
    Notice() = default;
    Notice(const Notice&) = default;
    Notice& operator=(const Notice&) = default;

    // Copies the pop-up number, the content and the end time.
    bool CopyFrom(const ModelBase* source) override;

    void SetPopup(int32_t value) { popup = value; }
    int32_t GetPopup() const { return popup; }
    void SetContent(const std::string& text) { content = text; }
    std::string GetContent() const { return content; }
    void SetEndDateTime(const std::string& text) { endDateTime = text; }
    std::string GetEndDateTime() const { return endDateTime; }
    void SetDismissed(bool value) { dismissed = value; }
    bool IsDismissed() const { return dismissed; }

private:
    int32_t popup = 0;
    std::string content;
    std::string endDateTime;
    bool dismissed = false;
};
