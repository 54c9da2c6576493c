/*
 * Copies part of a device context into a 32-bit bitmap and darkens it by writing to the pixel
 * memory directly.
 */
#include "ui/dc_pic_dealer.h"
#include "ui/kit/gdi.h"

HBITMAP DcPicDealer::DimBitmapFromDc(HDC source, int width, int height) {
    kit::MemoryDC memory(source);
    void* bits = nullptr;
    HBITMAP section = kit::CreateDibSection32(source, width, height, &bits);
    if (!section) return nullptr;
    {
        kit::SelectGuard select(memory, section);
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        // GDI may batch drawing calls; the copy has to be finished before the bits are touched.
        GdiFlush();
        auto* pixel = static_cast<BYTE*>(bits);
        // At 4 bytes a pixel the rows have no padding, so the picture is one run of width * height
        // pixels. A channel of 200 becomes 50.
        for (long i = static_cast<long>(width) * height - 1; i >= 0; --i) {
            BYTE* p = pixel + i * 4;
            p[0] >>= 2;
            p[1] >>= 2;
            p[2] >>= 2;
            p[3] = 0;
        }
    }
    return section;
}
