// Records, record sizes and work-buffer sizes for the resize tests of
// either kind. A refused size query fails the running test and gives 0, so
// a wrong size never hides behind a quiet default.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/types.h"
#include "cpu/dispatch.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace test {

inline uint32_t ResizeSpecSize(int tier, int32_t kind, ImageSize src, ImageSize dst) {
    uint32_t specSize = 0;
    uint32_t setupSize = 0;
    const int32_t status =
        kQueryResizeSizesTable[tier](src, dst, kind, 0, &specSize, &setupSize);
    EXPECT_EQ(status, StatusOk) << "record size for kind " << kind << ", " << src.width << "x"
                                << src.height << " -> " << dst.width << "x" << dst.height;
    return status == StatusOk ? specSize : 0;
}

// For 3 channels. A region reaching past the record's destination is
// sized for the part inside and reported as truncated; anything else must
// succeed outright.
inline uint32_t WorkBufferSize(int tier, const uint8_t* spec, ImageSize region) {
    uint32_t size = 0;
    const int32_t status = kQueryResizeBufferSizeTable[tier](spec, region, 3, &size);
    if (status != StatusOk && status != StatusSizeTruncated) {
        ADD_FAILURE() << "work buffer size for " << region.width << "x" << region.height
                      << ": status " << status;
        return 0;
    }
    const ResizeSpec* record = LocateResizeSpec(spec);
    const bool pastEnd = region.width > record->horizontalMap.dstLength ||
                         region.height > record->verticalMap.dstLength;
    EXPECT_EQ(status, pastEnd ? StatusSizeTruncated : StatusOk)
        << "work buffer size for " << region.width << "x" << region.height;
    return size;
}

// A record of either kind built by one tier, in a heap block whose record
// sits `misalign` bytes past a 64-byte boundary (0: aligned). The block
// never moves while the TestRecord lives, so its table pointers stay valid.
struct TestRecord {
    TestRecord() = default;
    TestRecord(const TestRecord&) = delete;
    TestRecord& operator=(const TestRecord&) = delete;

    std::vector<uint8_t> storage;
    uint8_t* block = nullptr;
    int32_t status = StatusOk;

    ResizeSpec* record() const { return LocateResizeSpec(block); }
};

// Builds the record of `kind` (InterpolationNearest or InterpolationLinear)
// with tier's setup, sized by the generic tier's query; gives the status.
inline int32_t BuildRecord(TestRecord* out, int32_t kind, int tier, ImageSize src, ImageSize dst,
                           uint32_t misalign = 0) {
    const uint32_t specSize = ResizeSpecSize(0, kind, src, dst);
    out->storage.assign(specSize + 128, 0xCD);
    uint8_t* base = out->storage.data();
    base += (0u - reinterpret_cast<uintptr_t>(base)) & 63u;
    out->block = base + misalign;
    InitResizeFn* const init =
        kind == InterpolationNearest ? kInitResizeNearestTable[tier] : kInitResizeLinearTable[tier];
    out->status = init(src, dst, out->block);
    return out->status;
}

}  // namespace test
}  // namespace zelk
