// Plain reference of the nearest-neighbour resize, written from its
// formulas: which source position each destination position copies, and
// the whole-image copy built on it.
#pragma once

#include <cstdint>
#include <vector>

namespace zelk {
namespace ref {

// trunc((i + 0.5) * (srcLength / dstLength) - 1e-10), the ratio rounded to
// double. Unfused: the product and the difference are each rounded to
// double (tiers 0 to 5). Fused: one rounding of the whole expression
// (tier 6).
int32_t NearestIndex(uint32_t srcLength, uint32_t dstLength, int32_t i, bool fused);

std::vector<int32_t> NearestIndexTable(uint32_t srcLength, uint32_t dstLength, bool fused);

// Whether the given tier builds its tables with the fused formula.
bool TierFusesNearestIndex(int tier);

// Destination pixel (r, c) = source pixel (rowIndex[r], columnIndex[c]) for
// a whole destination image; steps may be negative.
void ResizeNearestC3(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                     uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                     bool fused);

}  // namespace ref
}  // namespace zelk
