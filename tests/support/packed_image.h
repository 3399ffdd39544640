// A packed 3-channel image held in one vector, for tests that compare whole
// buffers: row r starts at row0() + r * step, and a negative step stores the
// rows bottom-up with row 0 last. The vector holds |step| bytes for every row
// but the last, then the last row's pixels and `tail` bytes more (that row's
// padding, or spare bytes a stray write would land in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk {
namespace test {

struct PackedImage {
    PackedImage(int32_t width, int32_t height, int32_t step, uint8_t fill, std::size_t tail = 0)
        : width(width), height(height), step(step),
          bytes(AbsStep(step) * static_cast<std::size_t>(height - 1) +
                    3 * static_cast<std::size_t>(width) + tail,
                fill) {}

    uint8_t* row0() { return bytes.data() + Row0Offset(); }
    const uint8_t* row0() const { return bytes.data() + Row0Offset(); }
    uint8_t* row(int32_t r) { return row0() + std::ptrdiff_t(r) * step; }
    const uint8_t* row(int32_t r) const { return row0() + std::ptrdiff_t(r) * step; }
    uint8_t* pixel(int32_t r, int32_t c) { return row(r) + 3 * std::ptrdiff_t(c); }
    const uint8_t* pixel(int32_t r, int32_t c) const { return row(r) + 3 * std::ptrdiff_t(c); }

    int32_t width;
    int32_t height;
    int32_t step;
    std::vector<uint8_t> bytes;

private:
    static std::size_t AbsStep(int32_t step) {
        return step < 0 ? std::size_t(-int64_t(step)) : std::size_t(step);
    }
    std::size_t Row0Offset() const { return step < 0 ? AbsStep(step) * (height - 1) : 0; }
};

}  // namespace test
}  // namespace zelk
