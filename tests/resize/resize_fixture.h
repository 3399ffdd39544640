// Record and work-buffer sizes as one tier's size queries give them, for
// the resize tests of either kind. A refused query fails the running test
// and gives 0, so a wrong size never hides behind a quiet default.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace test
}  // namespace zelk
