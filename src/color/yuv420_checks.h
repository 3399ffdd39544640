// Argument checks and final status of the YUV 4:2:0 conversions, the same at
// every tier. Static so that each tier unit keeps its own copy.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace zelk {

// The step array is read for every row pair, so a missing one is refused
// like a missing plane, after every other check.
static inline int32_t CheckYuv420Planes(const uint8_t* const* planes, const int32_t* steps) {
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) {
        return StatusNullPointer;
    }
    if (steps == nullptr) return StatusNullPointer;
    return StatusOk;
}

// BGR asks for at least one whole 2x2 block, so a width or height of 1 is
// a size error here.
static inline int32_t CheckYuv420ToBgrArgs(const uint8_t* const* planes, const int32_t* steps,
                                           const uint8_t* dst, int32_t width, int32_t height) {
    if (planes == nullptr) return StatusNullPointer;
    if (dst == nullptr) return StatusNullPointer;
    if ((width >> 1) <= 0) return StatusSizeError;
    if ((height >> 1) <= 0) return StatusSizeError;
    return CheckYuv420Planes(planes, steps);
}

// RGB only refuses empty and negative sizes; a width or height of 1 passes
// and converts nothing.
static inline int32_t CheckYuv420ToRgbArgs(const uint8_t* const* planes, const int32_t* steps,
                                           const uint8_t* dst, int32_t width, int32_t height) {
    if (planes == nullptr) return StatusNullPointer;
    if (dst == nullptr) return StatusNullPointer;
    if (width <= 0) return StatusSizeError;
    if (height <= 0) return StatusSizeError;
    return CheckYuv420Planes(planes, steps);
}

// The last column of an odd width and the last row of an odd height are
// left as they were, and the caller is told so.
static inline int32_t Yuv420FinalStatus(int32_t width, int32_t height) {
    return ((width | height) & 1) != 0 ? StatusOddSize : StatusOk;
}

}  // namespace zelk
