// Records, work buffers and images for the bilinear resize tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/types.h"
#include "cpu/dispatch.h"
#include "random.h"
#include "reference_linear.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace test {

// A linear record built by one tier, in a heap block whose record sits
// `misalign` bytes past a 64-byte boundary's predecessor (0: aligned).
struct LinearRecord {
    std::vector<uint8_t> storage;
    uint8_t* block = nullptr;
    int32_t status = StatusOk;

    const ResizeSpec* record() const { return LocateResizeSpec(block); }
};

inline uint32_t LinearSpecSize(ImageSize src, ImageSize dst) {
    uint32_t specSize = 0;
    uint32_t setup = 0;
    if (kQueryResizeSizesTable[0](src, dst, InterpolationLinear, 0, &specSize, &setup) != StatusOk) {
        return 0;
    }
    return specSize;
}

inline void BuildLinearRecord(LinearRecord* out, int tier, ImageSize src, ImageSize dst,
                              uint32_t misalign = 0) {
    const uint32_t specSize = LinearSpecSize(src, dst);
    out->storage.assign(specSize + 128, 0xCD);
    uint8_t* base = out->storage.data();
    base += (0u - reinterpret_cast<uintptr_t>(base)) & 63u;
    out->block = base + misalign;
    out->status = kInitResizeLinearTable[tier](src, dst, out->block);
}

inline uint32_t LinearBufferSize(const uint8_t* spec, ImageSize region) {
    uint32_t size = 0;
    const int32_t status = kQueryResizeBufferSizeTable[0](spec, region, 3, &size);
    return status == StatusOk || status == StatusSizeTruncated ? size : 0;
}

// An interleaved 3-channel image with `padding` spare bytes per row and
// rows stored bottom-up for a negative step; `frame` pixels of readable
// memory around it. Pixels are random; padding and frame hold `fill`.
struct TestImage {
    std::vector<uint8_t> storage;
    uint8_t* row0 = nullptr;
    int32_t step = 0;
    int32_t width = 0;
    int32_t height = 0;

    uint8_t* Pixel(int32_t r, int32_t c) const {
        return row0 + static_cast<std::ptrdiff_t>(step) * r + 3 * c;
    }
    ref::LinearSourceImage Source() const { return ref::LinearSourceImage{row0, step, width, height}; }
};

inline void MakeImage(TestImage* image, int32_t width, int32_t height, int32_t padding,
                      bool bottomUp, Rng* rng, int32_t frame = 0, uint8_t fill = 0) {
    const int32_t rowBytes = 3 * (width + 2 * frame) + padding;
    const int32_t rows = height + 2 * frame;
    image->storage.assign(static_cast<size_t>(rowBytes) * rows, fill);
    image->width = width;
    image->height = height;
    image->step = bottomUp ? -rowBytes : rowBytes;
    uint8_t* firstStored = image->storage.data() + 3 * frame;
    uint8_t* top = bottomUp ? firstStored + static_cast<size_t>(rowBytes) * (rows - 1 - frame)
                            : firstStored + static_cast<size_t>(rowBytes) * frame;
    image->row0 = top;
    if (rng == nullptr) return;
    for (int32_t r = -frame; r < height + frame; ++r) {
        rng->Fill(image->Pixel(r, -frame), 3 * static_cast<size_t>(width + 2 * frame));
    }
}

// A destination region inside a sentinel-filled block with spare rows and
// columns on every side.
struct TestCanvas {
    std::vector<uint8_t> storage;
    int32_t step = 0;
    int32_t rows = 0;
    uint8_t* origin = nullptr;  // first region pixel
    uint8_t sentinel = 0;

    static constexpr int32_t kMargin = 2;  // pixels and rows around the region

    void Reset(int32_t width, int32_t height, uint8_t fill) {
        sentinel = fill;
        step = 3 * (width + 2 * kMargin) + 5;
        rows = height + 2 * kMargin;
        storage.assign(static_cast<size_t>(step) * rows, fill);
        origin = storage.data() + static_cast<size_t>(step) * kMargin + 3 * kMargin;
    }
    uint8_t* Row(int32_t r) const { return origin + static_cast<std::ptrdiff_t>(step) * r; }
};

}  // namespace test
}  // namespace zelk
