#pragma once
#include <windows.h>

// Pictures taken from a device context.
class DcPicDealer {
public:
    DcPicDealer() = delete;
    // A 32-bit copy of (0, 0, width, height) of the source with every colour channel
    // divided by 4; null when it cannot be made. The caller owns it.
    static HBITMAP DimBitmapFromDc(HDC source, int width, int height);
};
