/*
 * Starts GDI+ on construction and shuts it down on destruction, so GDI+ objects must be gone
 * before the session ends.
 */
#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace kit {

// GDI+ started for the lifetime of the object.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() { if (started) Gdiplus::GdiplusShutdown(token); }
    // A copy would shut the same token down twice.
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool Started() const { return started; }

private:
    ULONG_PTR token = 0;
    bool started = false;
};

}  // namespace kit
