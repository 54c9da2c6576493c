/*
 * Holds one system handle and closes it with the function given as template argument; ownership
 * can be moved but not copied, and the zero value means that nothing is held.
 */
#pragma once
#include <windows.h>

#include <utility>

// A handle closed by `Close` when its owner goes.
template <typename Type, auto Close>
class Owned {
public:
    Owned() = default;
    explicit Owned(Type value) : value_(value) {}
    ~Owned() { Reset(); }
    // The source is left with the zero value, so its destructor closes nothing and the handle is
    // closed once.
    Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, Type{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Reset();
            value_ = std::exchange(other.value_, Type{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    void Reset(Type value = Type{}) {
        if (value_) Close(value_);
        value_ = value;
    }
    Type Get() const { return value_; }
    explicit operator bool() const { return value_ != Type{}; }

private:
    Type value_{};
};

using OwnedHandle = Owned<HANDLE, &CloseHandle>;
using OwnedDesktop = Owned<HDESK, &CloseDesktop>;
using OwnedKey = Owned<HKEY, &RegCloseKey>;
