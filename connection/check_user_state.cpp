#include "connection/check_user_state.h"

#include "client/messages.h"

void CheckUserState::SetCheckTimer(bool on) {
    std::lock_guard<std::mutex> guard(lock);
    if (timerOn == on) return;
    timerOn = on;
    Post(WM_SET_CHECK_TIMER, on ? 1 : 0, periodSeconds);
}

void CheckUserState::SetCheckInterval() {
    std::lock_guard<std::mutex> guard(lock);
    if (periodSeconds == kCheckPeriodSeconds) return;
    periodSeconds = kCheckPeriodSeconds;
    Post(WM_SET_CHECK_TIMER, timerOn ? 1 : 0, kCheckPeriodSeconds);
}

bool CheckUserState::CountFailure() {
    std::lock_guard<std::mutex> guard(lock);
    if (++failures < kFailuresBeforeAction) return false;
    failures = 0;
    return true;
}

void CheckUserState::ResetFailures() {
    std::lock_guard<std::mutex> guard(lock);
    failures = 0;
}

void CheckUserState::Clear() {
    std::lock_guard<std::mutex> guard(lock);
    failures = 0;
    periodSeconds = 0;
}

bool CheckUserState::IsTimerOn() {
    std::lock_guard<std::mutex> guard(lock);
    return timerOn;
}

int32_t CheckUserState::GetPeriodSeconds() {
    std::lock_guard<std::mutex> guard(lock);
    return periodSeconds;
}

int32_t CheckUserState::GetFailures() {
    std::lock_guard<std::mutex> guard(lock);
    return failures;
}
