// Walks the row pairs of a YUV 4:2:0 image. Rows are reached by adding one
// step at a time, so no row offset is ever formed as a 32-bit product, and
// no pointer beyond the last row pair is formed.
#pragma once

#include <cstdint>

namespace zelk {

// Calls rowPair(y0, y1, u, v, d0, d1) for row pairs 0 .. halfHeight-1.
template <typename RowPairFn>
static inline void WalkYuv420RowPairs(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                      uint8_t* dst, int32_t halfHeight, int32_t yStep,
                                      int32_t uStep, int32_t vStep, int32_t dstStep,
                                      RowPairFn rowPair) {
    for (int32_t i = 0; i < halfHeight;) {
        const uint8_t* y1 = y + yStep;
        uint8_t* d1 = dst + dstStep;
        rowPair(y, y1, u, v, dst, d1);
        if (++i == halfHeight) break;
        y = y1 + yStep;
        dst = d1 + dstStep;
        u += uStep;
        v += vStep;
    }
}

}  // namespace zelk
