// Saturation of a signed channel value to a byte by one lookup.
#pragma once

#include <cstdint>

namespace zelk {

// Entries for k = -390 .. 629: 0 below 0, k up to 255, 255 above. Every
// chroma and luma sum the conversions form lies well inside.
constexpr int32_t kClampTableLowest = -390;
constexpr int32_t kClampTableEntries = 1020;

struct ClampTableData {
    uint8_t entries[kClampTableEntries];
};

extern const ClampTableData kClampTableData;

// Indexed by the signed value itself.
static const uint8_t* const ClampTable = kClampTableData.entries - kClampTableLowest;

}  // namespace zelk
