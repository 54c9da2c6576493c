/*
 * Owns one GDI bitmap and lends a memory device context made on demand. Create, Load and Attach
 * first drop what was held. Destroy puts the context away before deleting the bitmap, since GDI
 * does not delete a bitmap still selected into a context. Load needs GDI+ already started.
 */
#include "ui/kit/image.h"
#include <memory>
#include "ui/kit/gdiplus_session.h"

namespace kit {

Image::~Image() { Destroy(); }

bool Image::Create(int width, int height, int bitsPerPixel) {
    Destroy();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    // Depths of 8 bits and below need a colour table: a grey ramp serves for copies.
    struct { BITMAPINFOHEADER header; RGBQUAD colors[256]; } withTable{};
    withTable.header = info.bmiHeader;
    for (int i = 0; i < 256; ++i) {
        BYTE v = static_cast<BYTE>(i);
        withTable.colors[i] = RGBQUAD{v, v, v, 0};
    }
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&withTable), DIB_RGB_COLORS,
                              &bits, nullptr, 0);
    return bitmap != nullptr;
}

bool Image::Load(const wchar_t* path) {
    // The old picture goes before the file is tried, so a failed load leaves the object empty.
    Destroy();
    std::unique_ptr<Gdiplus::Bitmap> source(Gdiplus::Bitmap::FromFile(path));
    if (!source || source->GetLastStatus() != Gdiplus::Ok) return false;
    int width = static_cast<int>(source->GetWidth());
    int height = static_cast<int>(source->GetHeight());
    if (!Create(width, height, 32)) return false;
    HDC target = GetDC();
    {
        // Scoped so that GDI+ has finished with the context before ReleaseDC deletes it.
        Gdiplus::Graphics graphics(target);
        graphics.DrawImage(source.get(), 0, 0, width, height);
    }
    ReleaseDC();
    return true;
}

void Image::Attach(HBITMAP b) {
    Destroy();
    bitmap = b;
}

void Image::Destroy() {
    ReleaseDC();
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
}

// GetObjectW fills a whole DIBSECTION only for a section; for other bitmaps it returns the smaller
// size of a BITMAP.
bool Image::IsDIBSection() const {
    DIBSECTION section;
    return bitmap && GetObjectW(bitmap, sizeof(section), &section) == sizeof(section);
}

int Image::GetWidth() const {
    BITMAP info{};
    return bitmap && GetObjectW(bitmap, sizeof(info), &info) ? info.bmWidth : 0;
}

int Image::GetHeight() const {
    BITMAP info{};
    return bitmap && GetObjectW(bitmap, sizeof(info), &info) ? info.bmHeight : 0;
}

int Image::GetBPP() const {
    BITMAP info{};
    return bitmap && GetObjectW(bitmap, sizeof(info), &info) ? info.bmBitsPixel : 0;
}

// Calls are not counted: repeated ones return the same context, and a single ReleaseDC ends it for
// all its users.
HDC Image::GetDC() {
    if (!dc) {
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    return dc;
}

void Image::ReleaseDC() {
    if (!dc) return;
    // Puts the context's original bitmap back, which frees ours to be deleted or selected
    // elsewhere.
    SelectObject(dc, previous);
    DeleteDC(dc);
    dc = nullptr;
    previous = nullptr;
}

}  // namespace kit
