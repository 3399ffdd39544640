// The destination region of a resize call, the source pixel under its
// top-left corner, and the checks the resize routines share. Included by the
// resize units of every tier; its helpers live in the including unit's tier
// namespace (see common/tier_unit.h).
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

// On the x87 unit an intermediate keeps the host's precision until stored;
// storing it as a double gives the value the double-precision formula names,
// whatever the precision control.
static inline double StoredDouble(double v) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
    volatile double stored = v;
    return stored;
#else
    return v;
#endif
}

// srcReduced / dstReduced in double precision: the axis's scale factor.
static inline double ReducedRatio(const AxisMap& map) {
    return StoredDouble(double(map.srcReduced) / double(map.dstReduced));
}

// The size checks of the setup routines and the record query, in their
// order: any zero length first, then any negative one.
static inline int32_t CheckResizeSizes(ImageSize srcSize, ImageSize dstSize) {
    if (srcSize.width == 0 || srcSize.height == 0 || dstSize.width == 0 || dstSize.height == 0) {
        return StatusNoOperation;
    }
    if (srcSize.width < 0 || srcSize.height < 0 || dstSize.width < 0 || dstSize.height < 0) {
        return StatusSizeError;
    }
    return StatusOk;
}

// The checks both setup routines run first, in their order.
static inline int32_t CheckSetupArguments(ImageSize srcSize, ImageSize dstSize,
                                          const uint8_t* spec) {
    if (spec == nullptr) return StatusNullPointer;
    return CheckResizeSizes(srcSize, dstSize);
}

// The checks both resize routines run, in their order, up to the record's
// kind; on StatusOk *record is the located record.
static inline int32_t CheckResizeArguments(const uint8_t* src, const uint8_t* dst,
                                           const uint8_t* spec, const uint8_t* buffer,
                                           ImagePoint dstOffset, ImageSize dstSize,
                                           int32_t kind, const ResizeSpec** record) {
    if (src == nullptr || dst == nullptr || spec == nullptr || buffer == nullptr) {
        return StatusNullPointer;
    }
    if (dstSize.width == 0 || dstSize.height == 0) return StatusNoOperation;
    const ResizeSpec* located = LocateResizeSpec(spec);
    if (located->magic != kResizeSpecMagic) return StatusContextMismatch;
    if (dstSize.width < 0 || dstSize.height < 0) return StatusSizeError;
    if (dstOffset.x < 0 || dstOffset.y < 0) return StatusOutOfRange;
    if (dstOffset.x >= located->horizontalMap.dstLength) return StatusOutOfRange;
    if (dstOffset.y >= located->verticalMap.dstLength) return StatusOutOfRange;
    if (located->antialiasing != 0 || located->kind != kind) return StatusModeUnsupported;
    *record = located;
    return StatusOk;
}

// What a resize that has written its region reports: a requested size
// beyond the record's destination image was cut.
static inline int32_t RegionStatus(const ResizeSpec& record, ImageSize dstSize) {
    return dstSize.width > record.horizontalMap.dstLength ||
                   dstSize.height > record.verticalMap.dstLength
               ? StatusSizeTruncated
               : StatusOk;
}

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
    return static_cast<int32_t>(floor(StoredDouble(ReducedRatio(map) * double(uint32_t(offset)))));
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
