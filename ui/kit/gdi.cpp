/*
 * Makes an uncompressed 32-bit bitmap with directly addressable pixels.
 */
#include "ui/kit/gdi.h"

namespace kit {

HBITMAP CreateDibSection32(HDC dc, int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* ignored = nullptr;
    // A null bits is allowed: the pixel address then lands in a local and is dropped.
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits ? bits : &ignored, nullptr, 0);
}

}  // namespace kit
