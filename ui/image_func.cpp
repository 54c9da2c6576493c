/*
 * Scales a picture to a fixed square through a GDI stretch between two borrowed device contexts.
 */
#include "ui/image_func.h"

void ImageFunc::MakeThumbnail(kit::Image& source, kit::Image& target) {
    if (!source.IsDIBSection()) return;
    HDC from = source.GetDC();
    int depth = source.GetBPP();
    // On failure the source's context is already borrowed and must be given back.
    if (!target.Create(42, 42, depth)) {
        source.ReleaseDC();
        return;
    }
    HDC to = target.GetDC();
    SetStretchBltMode(to, COLORONCOLOR);
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, 42, 42, from, 0, 0, source.GetWidth(), source.GetHeight(), SRCCOPY);
    target.ReleaseDC();
    source.ReleaseDC();
}
