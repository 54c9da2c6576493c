#pragma once

// The sign-in flags the windows read: a sign-in, registration or recovery under way, and
// signed in.
class LoginState {
public:
    virtual ~LoginState() = default;
    virtual void OnLoggedIn() {}
    virtual void OnLoggedOut() {}

    bool loginInProgress = false;
    bool loggedIn = false;
};
