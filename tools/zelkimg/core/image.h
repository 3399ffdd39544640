// Packed 8-bit three-channel pictures as the commands pass them around, what
// reading them left out, and the size limits every command enforces before
// it allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace zelkimg {

// The bytes of a picture, which take memory only as they are written: calloc
// gives a large block as fresh pages of zeros that cost nothing until
// touched, and nothing is written when the block is made (a vector would
// construct every byte). So a file that declares a huge size and ends
// early costs what it delivered.
struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

class PictureBytes {
public:
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    uint8_t& operator[](size_t i) { return bytes_[i]; }
    const uint8_t& operator[](size_t i) const { return bytes_[i]; }
    // A new block of `size` zero bytes in place of the old one; 0, with the
    // buffer left empty, when the memory is not there.
    int Allocate(size_t size) {
        bytes_.reset(static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1)));
        size_ = bytes_ != nullptr ? size : 0;
        return bytes_ != nullptr;
    }

private:
    std::unique_ptr<uint8_t[], FreeBytes> bytes_;
    size_t size_ = 0;
};

struct RgbImage {
    int32_t width;
    int32_t height;
    PictureBytes pixels;  // rows of 3 * width bytes, no padding
};

// What reading a picture as 8-bit RGB found beside the pixels: what it left
// out or changed, for notes, and how the picture is to be turned for viewing.
struct PictureNotes {
    std::string format;      // "PNG" or "JPEG"
    std::string conversion;  // e.g. "palette expanded to RGB, alpha channel dropped"
    std::string colour;      // colour information not carried over, e.g. "ICC profile"
    std::string damage;      // what was wrong with data decoded anyway (lenient reads)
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

// Sizes a picture's bytes, all zero, none of them committed yet; 0 with
// *error set when the memory is not there.
int ResizeBuffer(PictureBytes* buffer, int64_t bytes, std::string* error);

// A buffer left uninitialised: its memory is committed only as data is
// stored, so a frame that a header announces but the input never delivers
// costs nothing.
using PixelBuffer = std::unique_ptr<uint8_t[]>;
int AllocatePixels(PixelBuffer* buffer, int64_t bytes, std::string* error);

}  // namespace zelkimg
