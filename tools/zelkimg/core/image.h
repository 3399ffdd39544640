// Packed 8-bit three-channel pictures as the commands pass them around, what
// reading them left out, and the size limits every command enforces before
// it allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelkimg {

struct RgbImage {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;  // rows of 3 * width bytes, no padding
};

// What reading a picture as 8-bit RGB found beside the pixels: what it left
// out or changed, for notes, and how the picture is to be turned for viewing.
struct PictureNotes {
    std::string format;      // "PNG" or "JPEG"
    std::string conversion;  // e.g. "palette expanded to RGB, alpha channel dropped"
    std::string colour;      // colour information not carried over, e.g. "ICC profile"
    int orientation = 0;     // EXIF Orientation 1-8 of the stored rows; 0 when none is given
};

// PNG readers and writers refuse sides beyond a million pixels by default.
constexpr int64_t kMaxSide = 1000000;
// The library takes byte steps and sizes as signed 32-bit integers.
constexpr int64_t kMaxImageBytes = 0x7fffffff;

// Whether a width x height picture of three bytes a pixel is within the limits.
int ImageSizeFits(int64_t width, int64_t height);
// "at most 1000000 pixels a side and 715827882 pixels in all"
std::string ImageSizeLimitText();

// Sizes a byte buffer; 0 with *error set when the memory is not there.
int ResizeBuffer(std::vector<uint8_t>* buffer, int64_t bytes, std::string* error);
// Reserves room for bytes without writing (and so committing) any of it;
// the buffer is then grown as its data arrives.
int ReserveBuffer(std::vector<uint8_t>* buffer, int64_t bytes, std::string* error);

// A buffer left uninitialised: its memory is committed only as data is
// stored, so a frame that a header announces but the input never delivers
// costs nothing.
using PixelBuffer = std::unique_ptr<uint8_t[]>;
int AllocatePixels(PixelBuffer* buffer, int64_t bytes, std::string* error);

}  // namespace zelkimg
