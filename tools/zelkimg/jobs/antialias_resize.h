// Bilinear resizing for large reductions. Two-tap bilinear sampling skips
// most source pixels once the reduction passes 2x and aliases; halving first
// through the library's exact twofold reduction (a bilinear resize to
// exactly half size averages each 2x2 block) until the picture is within 2x
// of the target, then resizing once more, averages every source pixel.
#pragma once

#include <string>

#include "core/image.h"

namespace zelkimg {

// Resizes source into *result (sized here) with ResizeRGB24Linear; with
// antialias 0 this is the library's single call. Returns 1, or 0 with
// *error set.
int ResizeLinear(const RgbImage& source, int32_t width, int32_t height, int antialias,
                 RgbImage* result, std::string* error);

}  // namespace zelkimg
