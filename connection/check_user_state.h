#pragma once
#include <cstdint>
#include <mutex>

#include "foundation/message_sender.h"

// The periodic account check as the login window runs it: wanted or not, its period and
// the failures in a row. Also the poster through which the facade reaches the login
// window. The state machine's threads change the flag too, so every field is read and
// written only under the lock, through the operations below.
class CheckUserState : public MessageSender {
public:
    static constexpr int32_t kCheckPeriodSeconds = 20;
    static constexpr int32_t kFailuresBeforeAction = 10;

    // Posts WM_SET_CHECK_TIMER (on, period) when the flag changes.
    void SetCheckTimer(bool on);
    // Sets the period to 20 s; posts WM_SET_CHECK_TIMER (flag, 20) when it changed.
    void SetCheckInterval();
    // One more failure; true (and the count starts over) at the tenth.
    bool CountFailure();
    void ResetFailures();
    // Failures and period back to 0.
    void Clear();

    bool IsTimerOn();
    int32_t GetPeriodSeconds();
    int32_t GetFailures();

private:
    std::mutex lock;
    bool timerOn = false;
    int32_t periodSeconds = 0;
    int32_t failures = 0;
};
