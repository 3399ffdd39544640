// The destination region of a resize call and the source pixel under its
// top-left corner. Shared by the resize routines of every tier, so the
// helpers live in the including unit's tier namespace and have internal
// linkage: no copy built for one instruction set can serve another tier.
#pragma once

#if !defined(ZELK_TIER)
#error "resize_region.h is included by tier units only"
#endif

#include <math.h>
#include <stdint.h>

#include "common/types.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace ZELK_TIER {

// The requested length cut to what is left of the axis after the offset
// (the offset has been checked to lie inside the axis).
static inline int32_t CutRegionLength(int32_t requested, int32_t axisLength, int32_t offset) {
    const int32_t room = axisLength - offset;
    return requested < room ? requested : room;
}

// floor(srcReduced / dstReduced * offset), each step in double precision:
// the source position under the region's first row or column. The value is
// whole and below the source length, so the truncation is exact.
static inline int32_t RegionSourceStart(const AxisMap& map, int32_t offset) {
    const double ratio = double(map.srcReduced) / double(map.dstReduced);
    return static_cast<int32_t>(floor(ratio * double(offset)));
}

// step * index as a byte offset in pointer-width arithmetic. Exact in 64-bit
// builds; in 32-bit builds it wraps modulo 2^32 without undefined behaviour,
// which still gives the right address once added to a pointer.
static inline intptr_t ByteOffset(int32_t step, int32_t index) {
    return static_cast<intptr_t>(static_cast<uintptr_t>(static_cast<intptr_t>(step)) *
                                 static_cast<uintptr_t>(static_cast<intptr_t>(index)));
}

// Distance from the source pixel under the region's top-left corner back to
// the source image's first pixel: srcStep * row + 3 * column, rows first.
static inline intptr_t RegionSourceOffset(const ResizeSpec& record, ImagePoint dstOffset,
                                          int32_t srcStep) {
    const int32_t row = RegionSourceStart(record.verticalMap, dstOffset.y);
    const int32_t column = RegionSourceStart(record.horizontalMap, dstOffset.x);
    return static_cast<intptr_t>(static_cast<uintptr_t>(ByteOffset(srcStep, row)) +
                                 static_cast<uintptr_t>(ByteOffset(3, column)));
}

}  // namespace ZELK_TIER
}  // namespace zelk
