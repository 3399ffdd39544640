// Record and work-buffer sizes, destination canvases and the reference
// comparison for the bilinear resize tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/types.h"
#include "cpu/dispatch.h"
#include "packed_image.h"
#include "random.h"
#include "reference_linear.h"
#include "resize/resize_spec.h"
#include "resize_fixture.h"

namespace zelk {
namespace test {

inline uint32_t LinearSpecSize(ImageSize src, ImageSize dst) {
    return ResizeSpecSize(0, InterpolationLinear, src, dst);
}

inline uint32_t LinearBufferSize(const uint8_t* spec, ImageSize region) {
    return WorkBufferSize(0, spec, region);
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

constexpr uint8_t kSentinel = 0x5A;

// What the caller advances src by for a region at `offset`.
inline int64_t SourceOffset(const ResizeSpec* s, int32_t step, ImagePoint offset) {
    const double vRatio =
        static_cast<double>(s->verticalMap.srcReduced) / s->verticalMap.dstReduced;
    const double hRatio =
        static_cast<double>(s->horizontalMap.srcReduced) / s->horizontalMap.dstReduced;
    return static_cast<int64_t>(step) * static_cast<int32_t>(std::floor(vRatio * offset.y)) +
           3 * static_cast<int64_t>(std::floor(hRatio * offset.x));
}

inline ImageSize CutRegion(const ResizeSpec* s, ImagePoint offset, ImageSize size) {
    return ImageSize{std::min(size.width, s->horizontalMap.dstLength - offset.x),
                     std::min(size.height, s->verticalMap.dstLength - offset.y)};
}

// Runs one tier's resize of a region into a fresh sentinel canvas.
inline int32_t Resize(int tier, const ref::LinearSourceImage& src, const TestRecord& r,
                      ImagePoint offset, ImageSize size, int32_t border, TestCanvas* canvas) {
    const ImageSize cut = CutRegion(r.record(), offset, size);
    canvas->Reset(cut.width, cut.height, kSentinel);
    std::vector<uint8_t> buffer(LinearBufferSize(r.block, size), 0xEE);
    const uint8_t* at = src.row0 + SourceOffset(r.record(), src.step, offset);
    return kResizeLinearC3Table[tier](at, src.step, canvas->origin, canvas->step, offset, size,
                                      border, nullptr, r.block, buffer.data());
}

// The reference's bytes for the same region, sentinel margins included.
inline void Expected(int tier, const ref::LinearSourceImage& src, ImageSize dst,
                     ImagePoint offset, ImageSize cut, int32_t border, TestCanvas* canvas) {
    canvas->Reset(cut.width, cut.height, kSentinel);
    ref::ResizeLinearReference(tier, src, dst.width, dst.height, offset.x, offset.y,
                               cut.width, cut.height, border, canvas->origin, canvas->step);
}

// First differing byte, as a readable position.
inline ::testing::AssertionResult SameCanvas(const TestCanvas& got, const TestCanvas& want) {
    if (got.storage == want.storage) return ::testing::AssertionSuccess();
    for (size_t i = 0; i < got.storage.size(); ++i) {
        if (got.storage[i] != want.storage[i]) {
            const int64_t rel = static_cast<int64_t>(i) - (got.origin - got.storage.data());
            const int64_t row = rel >= 0 ? rel / got.step : -1 - (-rel - 1) / got.step;
            const int64_t col = rel - row * got.step;
            return ::testing::AssertionFailure()
                   << "row " << row << " byte " << col << " (pixel " << col / 3 << ") got "
                   << int(got.storage[i]) << " want " << int(want.storage[i]);
        }
    }
    return ::testing::AssertionFailure() << "sizes differ";
}

// One tier's resize of a region, status and bytes (sentinel margins
// included) checked against the reference.
inline ::testing::AssertionResult MatchesReference(int tier, const ref::LinearSourceImage& src,
                                                   const TestRecord& r, ImagePoint offset,
                                                   ImageSize size, int32_t border) {
    const ImageSize dst{r.record()->horizontalMap.dstLength, r.record()->verticalMap.dstLength};
    TestCanvas got, want;
    const int32_t status = Resize(tier, src, r, offset, size, border, &got);
    const int32_t expected =
        size.width > dst.width || size.height > dst.height ? StatusSizeTruncated : StatusOk;
    if (status != expected) return ::testing::AssertionFailure() << "status " << status;
    Expected(tier, src, dst, offset, CutRegion(r.record(), offset, size), border, &want);
    return SameCanvas(got, want);
}

}  // namespace test
}  // namespace zelk
