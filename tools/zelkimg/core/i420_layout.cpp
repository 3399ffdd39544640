/*
 * Computes the plane sizes of one I420 frame: a full-size luma plane and two chroma planes of half
 * the width and height.
 */
#include "core/i420_layout.h"

#include "core/image.h"

namespace zelkimg {

int MakeI420Layout(int64_t width, int64_t height, I420Layout* layout, std::string* error) {
    // A refused size leaves *layout untouched.
    if (!ImageSizeFits(width, height)) {
        *error = "frame size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is out of range (" + ImageSizeLimitText() + ")";
        return 0;
    }
    layout->width = static_cast<int32_t>(width);
    layout->height = static_cast<int32_t>(height);
    // Odd sides round up so the last column and row keep their chroma: 5x3 has 3x2 chroma planes,
    // and 15 + 2 * 6 = 27 bytes in all.
    layout->chromaWidth = static_cast<int32_t>((width + 1) / 2);
    layout->chromaHeight = static_cast<int32_t>((height + 1) / 2);
    layout->lumaBytes = width * height;
    layout->chromaBytes = int64_t{layout->chromaWidth} * layout->chromaHeight;
    layout->frameBytes = layout->lumaBytes + 2 * layout->chromaBytes;
    return 1;
}

}  // namespace zelkimg
