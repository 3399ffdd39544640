/*
 * Checks picture sizes against the side and byte limits and allocates pixel memory; an allocation
 * that fails returns 0 with *error set.
 */
#include "core/image.h"

#include <new>

namespace zelkimg {

int ImageSizeFits(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    // The side check comes first so that the product stays far inside int64_t: at most 1000000 *
    // 1000000 * 3, or 3e12.
    return width * height * 3 <= kMaxImageBytes ? 1 : 0;
}

std::string ImageSizeLimitText() {
    return "at most " + std::to_string(kMaxSide) + " pixels a side and " +
           std::to_string(kMaxImageBytes / 3) + " pixels in all";
}

int ResizeBuffer(PictureBytes* buffer, int64_t bytes, std::string* error) {
    if (buffer->Allocate(static_cast<size_t>(bytes))) return 1;
    *error = "out of memory for " + std::to_string(bytes) + " bytes";
    return 0;
}

int AllocatePixels(PixelBuffer* buffer, int64_t bytes, std::string* error) {
    buffer->reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (*buffer == nullptr) *error = "out of memory for " + std::to_string(bytes) + " bytes";
    return *buffer != nullptr;
}

}  // namespace zelkimg
