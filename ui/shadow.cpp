#include "ui/shadow.h"
#include <algorithm>
#include "ui/kit/gdi.h"

BOOL CShadow::OnInitDialog() {
    kit::Dialog::OnInitDialog();
    // No taskbar button, and hidden until its owner places it.
    LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (exStyle & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    ShowWindow(hwnd, SW_HIDE);

    LoadPngResource();
    if (!image) return TRUE;
    width = static_cast<int>(image.Get()->GetWidth());
    height = static_cast<int>(image.Get()->GetHeight());
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    DrawLayered();
    return TRUE;
}

void CShadow::LoadPngResource() { image.Load(pngId); }

void CShadow::PlaceAround(HWND after, int x, int y, bool show) {
    left = x - 10;
    top = y - 10;
    // A window passes through the topmost band to come in front of the others. Placed
    // behind it there, with another topmost window (a tip) below, the shadow would join the
    // band and stay in front of its window once that leaves: it keeps its place instead.
    const bool afterTopmost = after != nullptr && (GetWindowLongPtrW(after, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(hwnd, after, left, top, width, height,
                 SWP_NOACTIVATE | (afterTopmost ? SWP_NOZORDER : 0) | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CShadow::FitHeight(int windowHeight) {
    const int wanted = windowHeight + kFrameExtra;
    if (!image || wanted <= 0 || wanted == height) return;
    height = wanted;
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    DrawLayered();
}

void CShadow::DrawLayered() {
    if (!image) return;
    kit::WindowDC windowDc(hwnd);
    kit::MemoryDC memory(windowDc);
    kit::Bitmap section(kit::CreateDibSection32(windowDc, width, height, nullptr));
    if (!section) return;
    kit::SelectGuard select(memory, section);
    {
        Gdiplus::Graphics graphics(memory.Get());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const int pictureHeight = static_cast<int>(image.Get()->GetHeight());
        if (height == pictureHeight) {
            graphics.DrawImage(image.Get(), Gdiplus::Rect(0, 0, width, height), 0, 0, width, height,
                               Gdiplus::UnitPixel);
        } else {
            // Top and bottom halves as they are; the middle row repeated in between.
            const int middleRow = pictureHeight / 2;
            const int top = std::min(middleRow, height / 2);
            const int bottom = std::min(pictureHeight - middleRow, height - top);
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            graphics.DrawImage(image.Get(), Gdiplus::Rect(0, 0, width, top), 0, 0, width, top, Gdiplus::UnitPixel);
            graphics.DrawImage(image.Get(), Gdiplus::Rect(0, height - bottom, width, bottom), 0,
                               pictureHeight - bottom, width, bottom, Gdiplus::UnitPixel);
            if (height - top - bottom > 0)
                graphics.DrawImage(image.Get(), Gdiplus::Rect(0, top, width, height - top - bottom), 0, middleRow,
                                   width, 1, Gdiplus::UnitPixel);
        }
    }
    SIZE size{width, height};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, windowDc, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA);
}
