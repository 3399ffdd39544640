#include "jobs/antialias_resize.h"

#include <utility>

#include "ZelkImageUtils.h"

namespace zelkimg {

namespace {

// A side is halved while it is more than twice the target and the half
// still leaves the two pixels bilinear resizing needs.
bool ShouldHalve(int32_t side, int32_t target) { return side > 2 * int64_t{target} && side >= 4; }

std::string SizeText(int32_t width, int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

int CallLinear(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep,
               RgbImage* result, std::string* error) {
    if (ResizeRGB24Linear(src, srcStep, srcWidth, srcHeight, result->pixels.data(),
                          3 * result->width, result->width, result->height) == 1) {
        return 1;
    }
    *error = "the library failed to resize " + SizeText(srcWidth, srcHeight) + " to " +
             SizeText(result->width, result->height) + " (linear)";
    return 0;
}

}  // namespace

int ResizeLinear(const RgbImage& source, int32_t width, int32_t height, int antialias,
                 RgbImage* result, std::string* error) {
    RgbImage halved = {0, 0, {}};
    const RgbImage* current = &source;
    while (antialias && (ShouldHalve(current->width, width) || ShouldHalve(current->height, height))) {
        const bool halveWidth = ShouldHalve(current->width, width);
        const bool halveHeight = ShouldHalve(current->height, height);
        // An odd side gives up its last column or row, so that each
        // destination pixel is exactly the mean of a 2x2 (or 2x1) block.
        const int32_t usedWidth = halveWidth ? current->width & ~1 : current->width;
        const int32_t usedHeight = halveHeight ? current->height & ~1 : current->height;
        RgbImage next = {halveWidth ? usedWidth / 2 : usedWidth,
                         halveHeight ? usedHeight / 2 : usedHeight, {}};
        if (!ResizeBuffer(&next.pixels, int64_t{3} * next.width * next.height, error) ||
            !CallLinear(current->pixels.data(), usedWidth, usedHeight, 3 * current->width, &next,
                        error)) {
            return 0;
        }
        halved = std::move(next);
        current = &halved;
    }
    if (current != &source && current->width == width && current->height == height) {
        *result = std::move(halved);
        return 1;
    }
    RgbImage out = {width, height, {}};
    if (!ResizeBuffer(&out.pixels, int64_t{3} * width * height, error) ||
        !CallLinear(current->pixels.data(), current->width, current->height, 3 * current->width,
                    &out, error)) {
        return 0;
    }
    *result = std::move(out);
    return 1;
}

}  // namespace zelkimg
