/*
 * Loads pictures from the module's resources. A PNG is copied into a memory block, wrapped in a
 * stream and decoded by GDI+, and a failure at any step leaves the object empty. Plain bitmap
 * resources go through LoadImageW instead.
 */
#include "ui/kit/png_resource.h"
#include <cstring>

namespace kit {

bool PngResource::Load(UINT id) {
    Reset();
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!found) return false;
    DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return false;
    // With GMEM_FIXED the handle is the memory's address, which is why it can be cast for the
    // copy.
    block = GlobalAlloc(GMEM_FIXED, size);
    if (!block) return false;
    std::memcpy(reinterpret_cast<void*>(block), bytes, size);
    IStream* stream = nullptr;
    // FALSE keeps the block ours when the stream goes; Reset frees it.
    if (CreateStreamOnHGlobal(block, FALSE, &stream) != S_OK) {
        Reset();
        return false;
    }
    image.reset(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();  // the picture keeps its own reference
    if (!image || image->GetLastStatus() != Gdiplus::Ok) {
        Reset();
        return false;
    }
    return true;
}

void PngResource::Reset() {
    // The picture must go before the block it reads from.
    image.reset();
    if (block) GlobalFree(block);
    block = nullptr;
}

HBITMAP LoadBitmapResource(UINT id) {
    return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace kit
