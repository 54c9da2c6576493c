#pragma once
#include <windows.h>
#include <utility>

namespace kit {

// Owns one GDI object (font, brush, bitmap, region) and deletes it.
template <typename Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle h) : handle(h) {}
    ~GdiObject() { Reset(); }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle, nullptr));
        return *this;
    }

    Handle Get() const { return handle; }
    operator Handle() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }
    void Reset(Handle h = nullptr) {
        if (handle) DeleteObject(handle);
        handle = h;
    }
    // Hands the object to a new owner (a window region, a control's picture).
    Handle Release() { return std::exchange(handle, nullptr); }

private:
    Handle handle = nullptr;
};

using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;
using Bitmap = GdiObject<HBITMAP>;
using Region = GdiObject<HRGN>;

// A window's device context (GetDC/ReleaseDC).
class WindowDC {
public:
    explicit WindowDC(HWND w) : window(w), dc(GetDC(w)) {}
    ~WindowDC() { if (dc) ReleaseDC(window, dc); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    operator HDC() const { return dc; }
    HDC Get() const { return dc; }

private:
    HWND window;
    HDC dc;
};

// A memory device context compatible with another.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : dc(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() { if (dc) DeleteDC(dc); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    operator HDC() const { return dc; }
    HDC Get() const { return dc; }

private:
    HDC dc;
};

// Selects an object into a device context for one scope.
class SelectGuard {
public:
    SelectGuard(HDC d, HGDIOBJ object) : dc(d), previous(SelectObject(d, object)) {}
    ~SelectGuard() { if (previous && previous != HGDI_ERROR) SelectObject(dc, previous); }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc;
    HGDIOBJ previous;
};

// A 32-bit bottom-up section of the given size; bits receives its pixels.
HBITMAP CreateDibSection32(HDC dc, int width, int height, void** bits);

}  // namespace kit
