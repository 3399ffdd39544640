// Packed 8-bit three-channel pictures as the commands pass them around, what
// reading them left out, and the size limits every command enforces before
// it allocates.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zelkimg {

// Pictures take memory only as their rows are written. calloc gives a large
// block as fresh pages of zeros that cost nothing until touched, and sizing
// the vector leaves the bytes as they are instead of writing zeros over
// every page; so a file that declares a huge size and ends early costs what
// it delivered.
template <typename T>
struct UntouchedAllocator {
    using value_type = T;
    UntouchedAllocator() = default;
    template <typename U>
    UntouchedAllocator(const UntouchedAllocator<U>&) {}
    T* allocate(size_t count) {
        void* block = std::calloc(count, sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { std::free(block); }
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;  // left as calloc made it: zero
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
template <typename T, typename U>
bool operator==(const UntouchedAllocator<T>&, const UntouchedAllocator<U>&) { return true; }
template <typename T, typename U>
bool operator!=(const UntouchedAllocator<T>&, const UntouchedAllocator<U>&) { return false; }

using PictureBytes = std::vector<uint8_t, UntouchedAllocator<uint8_t>>;

struct RgbImage {
    int32_t width;
    int32_t height;
    PictureBytes pixels;  // rows of 3 * width bytes, no padding
};

// What reading a picture as 8-bit RGB left out or changed, for notes.
struct PictureNotes {
    std::string conversion;  // e.g. "palette expanded to RGB, alpha channel dropped"
    std::string colour;      // colour information not carried over, e.g. "gAMA, iCCP"
    std::string damage;      // what was wrong with data decoded anyway (lenient reads)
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
