#pragma once
#include <memory>
#include "ui/kit/gdiplus_session.h"

namespace kit {

// A PNG of the program's resources (type "PNG") as a GDI+ picture. The picture reads
// from a memory block that must outlive it, so both live here.
class PngResource {
public:
    PngResource() = default;
    ~PngResource() { Reset(); }
    PngResource(const PngResource&) = delete;
    PngResource& operator=(const PngResource&) = delete;

    // False, leaving nothing loaded, when the resource is missing or unreadable.
    bool Load(UINT id);
    void Reset();
    Gdiplus::Bitmap* Get() const { return image.get(); }
    explicit operator bool() const { return image != nullptr; }

private:
    std::unique_ptr<Gdiplus::Bitmap> image;
    HGLOBAL block = nullptr;
};

// A bitmap resource as a device-independent section; the caller owns it.
HBITMAP LoadBitmapResource(UINT id);

}  // namespace kit
