/*
 * Refuses a picture size outside the library's limits first, then one over the caller's pixel
 * limit, each with its own message.
 */
#include "core/size_limit.h"

#include "core/image.h"

namespace zelkimg {

int CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels, std::string* error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!ImageSizeFits(width, height)) {
        *error = "size " + size + " is out of range (" + ImageSizeLimitText() + ")";
        return 0;
    }
    // The product cannot overflow once ImageSizeFits has passed; 20000x20000 gets this far but, at
    // 400000000 pixels, exceeds the default 2^28.
    if (width * height > maxPixels) {
        *error = "size " + size + " is " + std::to_string(width * height) +
                 " pixels, over the limit of " + std::to_string(maxPixels) +
                 " (--max-pixels raises it)";
        return 0;
    }
    return 1;
}

}  // namespace zelkimg
