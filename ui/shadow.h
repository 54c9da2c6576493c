#pragma once
#include "resources/ui_resource_ids.h"
#include "ui/kit/dialog.h"
#include "ui/kit/png_resource.h"

// The drop shadow of a window: a layered tool window drawn from a PNG, kept 10 pixels up
// and left of its window and right behind it.
class CShadow : public kit::Dialog {
public:
    CShadow() : kit::Dialog(IDD_SHADOW) {}

    // Made without a parent, after pngId is set.
    bool Create() { return kit::Dialog::Create(nullptr); }
    void PlaceAround(HWND after, int x, int y, bool show);
    // The picture fitted to a window `windowHeight` tall, 10 pixels above it and 8 below,
    // as every picture is made for its window: a taller window stretches the picture's
    // middle row, a shorter one loses the middle rows. Nothing changes without a picture.
    void FitHeight(int windowHeight);
    void LoadPngResource();
    void DrawLayered();

    kit::PngResource image;
    UINT pngId = IDR_PNG_SHADOW_MAIN;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    // How much higher (and wider) each picture is than its window.
    static constexpr int kFrameExtra = 18;

protected:
    BOOL OnInitDialog() override;
};
