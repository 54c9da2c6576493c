#pragma once
#include <cstdint>
#include <mutex>

#include "foundation/message_sender.h"

// The periodic account check as the login window runs it: wanted or not, its period and
// the failures in a row. Also the poster through which the facade reaches the login
// window. The timer flag changes from the state machine's threads as well.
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

    bool timerOn = false;
    int32_t periodSeconds = 0;
    int32_t failures = 0;

private:
    std::mutex lock;
};
