// The source, the cut region and the arithmetic types of a bilinear resize,
// shared by the resize driver (linear_resize.cpp) and its fragments
// (linear_border.inl, linear_rows.inl). Included by tier units only; its
// types live in the including unit's tier namespace (see
// common/tier_unit.h), as the float and fixed-point tiers differ in them.
#pragma once

#if !defined(ZELK_TIER)
#error "linear_region.h is included by tier units only"
#endif

#include <stdint.h>

#include "resize/linear_common.h"
#include "resize/linear_routines.h"

namespace zelk {
namespace ZELK_TIER {

#if ZELK_LINEAR_FLOAT_TIER
using LinearWeight = float;
using LinearSample = float;
#else
using LinearWeight = int16_t;
using LinearSample = int16_t;
#endif

struct LinearSource {
    const uint8_t* origin;  // pixel (0, 0)
    int32_t step;
    int32_t width;
    int32_t height;
};

static inline const uint8_t* SourcePixel(const LinearSource& source, int32_t row, int32_t column) {
    return OffsetBy(source.origin,
                    static_cast<int64_t>(source.step) * row + 3 * static_cast<int64_t>(column));
}

// The cut region and its strips: top and bottom rows, left and right columns.
struct LinearRegion {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t top;
    int32_t bottom;
    int32_t left;
    int32_t right;
};

}  // namespace ZELK_TIER
}  // namespace zelk
