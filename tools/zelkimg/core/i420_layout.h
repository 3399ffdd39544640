// Byte layout of one planar 4:2:0 frame as files store it: the Y plane,
// then U, then V, each without row padding. Chroma planes of odd sizes
// round up, so the last column or row of chroma covers a single pixel.
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

struct I420Layout {
    int32_t width;
    int32_t height;
    int32_t chromaWidth;
    int32_t chromaHeight;
    int64_t lumaBytes;
    int64_t chromaBytes;  // of one chroma plane
    int64_t frameBytes;
};

// Returns 1, or 0 with *error set when the size is zero or too large.
int MakeI420Layout(int64_t width, int64_t height, I420Layout* layout, std::string* error);

}  // namespace zelkimg
