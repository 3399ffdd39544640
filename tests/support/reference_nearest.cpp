/*
 * Builds one source index table per axis and then copies each destination pixel from the row and
 * column they name. The fused flag must match the tier being compared, since it can change an
 * index.
 */
#include "reference_nearest.h"

#include <cmath>
#include <cstddef>

#include "common/types.h"

namespace zelk {
namespace ref {

// The 1e-10 pulls exact integers down to the lower source position: halving from 4 to 2, i = 0
// gives 0.5 * 2 - 1e-10, which truncates to 0, and i = 1 gives 2.
int32_t NearestIndex(uint32_t srcLength, uint32_t dstLength, int32_t i, bool fused) {
    // Stored through volatile doubles so every step is rounded to double
    // even where the compiler would keep x87 register precision.
    volatile double ratio = double(srcLength) / double(dstLength);
    const double centre = double(i) + 0.5;
    if (fused) return static_cast<int32_t>(std::fma(centre, ratio, -1e-10));
    volatile double product = centre * ratio;
    volatile double v = product - 1e-10;
    return static_cast<int32_t>(v);
}

std::vector<int32_t> NearestIndexTable(uint32_t srcLength, uint32_t dstLength, bool fused) {
    std::vector<int32_t> table(dstLength);
    for (uint32_t i = 0; i < dstLength; ++i) {
        table[i] = NearestIndex(srcLength, dstLength, static_cast<int32_t>(i), fused);
    }
    return table;
}

bool TierFusesNearestIndex(int tier) { return tier == TierAvx2; }

void ResizeNearestC3(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                     uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                     bool fused) {
    const std::vector<int32_t> rows = NearestIndexTable(srcHeight, dstHeight, fused);
    const std::vector<int32_t> columns = NearestIndexTable(srcWidth, dstWidth, fused);
    for (int32_t r = 0; r < dstHeight; ++r) {
        // The index is widened before the multiplication, so a negative step walks backwards
        // correctly. Source and destination must not overlap, as pixels are written while others
        // are still to be read.
        const uint8_t* from = src + std::ptrdiff_t(rows[r]) * srcStep;
        uint8_t* to = dst + std::ptrdiff_t(r) * dstStep;
        for (int32_t c = 0; c < dstWidth; ++c) {
            for (int k = 0; k < 3; ++k) to[3 * c + k] = from[3 * std::ptrdiff_t(columns[c]) + k];
        }
    }
}

}  // namespace ref
}  // namespace zelk
