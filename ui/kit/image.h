#pragma once
#include "ui/kit/gdi.h"

namespace kit {

// A picture held as a bitmap, in the manner of the class library's image class: it
// knows whether it is a device-independent section and lends a device context.
class Image {
public:
    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A new section of the given size and bit depth (top-down rows not needed here).
    bool Create(int width, int height, int bitsPerPixel);
    // A picture file read through GDI+ into a 32-bit section.
    bool Load(const wchar_t* path);
    // Takes ownership of a bitmap.
    void Attach(HBITMAP bitmap);
    void Destroy();

    HBITMAP Get() const { return bitmap; }
    bool IsNull() const { return bitmap == nullptr; }
    bool IsDIBSection() const;
    int GetWidth() const;
    int GetHeight() const;
    int GetBPP() const;

    // A memory context with the picture selected; pair with ReleaseDC.
    HDC GetDC();
    void ReleaseDC();

private:
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

}  // namespace kit
