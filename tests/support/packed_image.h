// A packed 3-channel image held in one vector, for tests that compare whole
// buffers: row r starts at row0() + r * step, and a negative step stores the
// rows bottom-up with row 0 last. `frame` more rows above and below the
// image, and pixels left and right of each row, are readable memory too
// (rows and columns -frame .. size + frame - 1). The vector holds |step|
// bytes for every stored row but the last, then the last row's pixels and
// `tail` bytes more (that row's padding, or spare bytes a stray write would
// land in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "random.h"
#include "reference_linear.h"

namespace zelk {
namespace test {

struct PackedImage {
    PackedImage(int32_t width, int32_t height, int32_t step, uint8_t fill, std::size_t tail = 0,
                int32_t frame = 0)
        : width(width), height(height), step(step), frame(frame),
          bytes(AbsStep(step) * static_cast<std::size_t>(height + 2 * frame - 1) +
                    3 * static_cast<std::size_t>(width + 2 * frame) + tail,
                fill) {}

    uint8_t* row0() { return bytes.data() + Row0Offset(); }
    const uint8_t* row0() const { return bytes.data() + Row0Offset(); }
    uint8_t* row(int32_t r) { return row0() + std::ptrdiff_t(r) * step; }
    const uint8_t* row(int32_t r) const { return row0() + std::ptrdiff_t(r) * step; }
    uint8_t* pixel(int32_t r, int32_t c) { return row(r) + 3 * std::ptrdiff_t(c); }
    const uint8_t* pixel(int32_t r, int32_t c) const { return row(r) + 3 * std::ptrdiff_t(c); }

    // Random pixels, frame included, top row first; padding keeps its fill.
    void FillPixels(Rng* rng) {
        for (int32_t r = -frame; r < height + frame; ++r) {
            rng->Fill(pixel(r, -frame), 3 * static_cast<std::size_t>(width + 2 * frame));
        }
    }

    // The image as the plain references read it.
    ref::LinearSourceImage Source() const {
        return ref::LinearSourceImage{row0(), step, width, height};
    }

    int32_t width;
    int32_t height;
    int32_t step;
    int32_t frame;
    std::vector<uint8_t> bytes;

private:
    static std::size_t AbsStep(int32_t step) {
        return step < 0 ? std::size_t(-int64_t(step)) : std::size_t(step);
    }
    // Stored row of row 0: below the top frame, or above the bottom one.
    std::size_t Row0Offset() const {
        const int32_t storedRow = step < 0 ? height + frame - 1 : frame;
        return AbsStep(step) * std::size_t(storedRow) + 3 * std::size_t(frame);
    }
};

// Rows of 3 * (width + 2 * frame) + padding bytes, bottom-up or top-down,
// the last one padded too; pixels, padding and frame all `fill`.
inline PackedImage PaddedImage(int32_t width, int32_t height, int32_t padding, bool bottomUp,
                               int32_t frame = 0, uint8_t fill = 0) {
    const int32_t rowBytes = 3 * (width + 2 * frame) + padding;
    return PackedImage(width, height, bottomUp ? -rowBytes : rowBytes, fill,
                       static_cast<std::size_t>(padding), frame);
}

}  // namespace test
}  // namespace zelk
