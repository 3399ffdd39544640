// Sample ranges of YUV input. The library converts samples as they are
// stored (full range: Y and chroma spread over 0-255); video is usually
// limited range (Y 16-235, U and V 16-240), so such frames are first spread
// to full scale through two 256-entry tables.
#pragma once

#include <cstdint>
#include <string>

#include "core/i420_layout.h"

namespace zelkimg {

enum ColorRange {
    RangeUnknown,  // no tag and no option: treated as full
    RangeFull,
    RangeLimited,
};

// "full" or "limited" (also "pc"/"tv", the names many tools use). Returns 1,
// or 0 for anything else.
int ParseRangeName(const std::string& name, ColorRange* range);
// The value of a y4m XCOLORRANGE tag (FULL or LIMITED, any case);
// RangeUnknown for any other value.
ColorRange RangeFromY4mTag(const std::string& value);

// The limited-to-full tables, computed once:
//   Y' = clamp(round((Y - 16) * 255 / 219))
//   C' = clamp(128 + round((C - 128) * 255 / 224))   for U and V
// rounding halves away from the midpoint, clamping to 0-255.
struct RangeTables {
    uint8_t luma[256];
    uint8_t chroma[256];
};
const RangeTables& LimitedToFullTables();

// Spreads a limited-range frame stored as in I420Layout to full range, in
// place, plane by plane.
void ExpandLimitedRange(const I420Layout& layout, uint8_t* frame);

}  // namespace zelkimg
