#include "core/size_limit.h"

#include "core/image.h"

namespace zelkimg {

int ReadMaxPixels(const ParsedArgs& args, int64_t* maxPixels, std::string* error) {
    *maxPixels = kDefaultMaxPixels;
    const std::string* text = FindOption(args, "--max-pixels");
    if (text == nullptr) return 1;
    int64_t value = 0;
    bool digits = !text->empty() && text->size() <= 12;
    for (char c : *text) {
        if (c < '0' || c > '9') digits = false;
        if (digits) value = value * 10 + (c - '0');
    }
    if (!digits || value < 1) {
        *error = "--max-pixels '" + *text + "' is not a positive whole number";
        return 0;
    }
    *maxPixels = value;
    return 1;
}

int CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels, std::string* error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!ImageSizeFits(width, height)) {
        *error = "size " + size + " is out of range (" + ImageSizeLimitText() + ")";
        return 0;
    }
    if (width * height > maxPixels) {
        *error = "size " + size + " is " + std::to_string(width * height) +
                 " pixels, over the limit of " + std::to_string(maxPixels) +
                 " (--max-pixels raises it)";
        return 0;
    }
    return 1;
}

}  // namespace zelkimg
