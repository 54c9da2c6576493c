#pragma once
#include "ui/kit/image.h"

// Picture helpers of the server list.
class ImageFunc {
public:
    ImageFunc() = delete;
    // target := a 42 x 42 copy of the whole source, stretched, rows and columns dropped or
    // repeated. Nothing happens when the source is not a device-independent section.
    static void MakeThumbnail(kit::Image& source, kit::Image& target);
};
