// Walks the row pairs of a YUV 4:2:0 image. Rows are reached by adding one
// step at a time, so no row offset is ever formed as a 32-bit product, and
// no pointer beyond the last row pair is formed.
#pragma once

#include <cstdint>

namespace zelk {

// The source rows of one row pair.
struct Yuv420SourceRows {
    const uint8_t* y0;
    const uint8_t* y1;
    const uint8_t* u;
    const uint8_t* v;
};

// Calls rowPair(y0, y1, u, v, d0, d1, ahead) for row pairs 0 .. halfHeight-1,
// `ahead` holding the source rows of the row pair after it, for prefetching.
// At the last row pair `ahead` holds that pair's own rows, so it never points
// outside the planes.
template <typename RowPairFn>
static inline void WalkYuv420RowPairsAhead(const uint8_t* y, const uint8_t* u,
                                           const uint8_t* v, uint8_t* dst, int32_t halfHeight,
                                           int32_t yStep, int32_t uStep, int32_t vStep,
                                           int32_t dstStep, RowPairFn rowPair) {
    if (halfHeight <= 0) return;
    Yuv420SourceRows rows = {y, y + yStep, u, v};
    for (int32_t i = 0; i < halfHeight;) {
        uint8_t* d1 = dst + dstStep;
        Yuv420SourceRows ahead = rows;
        if (i + 1 < halfHeight) {
            ahead.y0 = rows.y1 + yStep;
            ahead.y1 = ahead.y0 + yStep;
            ahead.u = rows.u + uStep;
            ahead.v = rows.v + vStep;
        }
        rowPair(rows.y0, rows.y1, rows.u, rows.v, dst, d1, ahead);
        if (++i == halfHeight) break;
        rows = ahead;
        dst = d1 + dstStep;
    }
}

// Calls rowPair(y0, y1, u, v, d0, d1) for row pairs 0 .. halfHeight-1.
template <typename RowPairFn>
static inline void WalkYuv420RowPairs(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                      uint8_t* dst, int32_t halfHeight, int32_t yStep,
                                      int32_t uStep, int32_t vStep, int32_t dstStep,
                                      RowPairFn rowPair) {
    WalkYuv420RowPairsAhead(y, u, v, dst, halfHeight, yStep, uStep, vStep, dstStep,
                            [&rowPair](const uint8_t* y0, const uint8_t* y1, const uint8_t* u0,
                                       const uint8_t* v0, uint8_t* d0, uint8_t* d1,
                                       const Yuv420SourceRows&) {
                                rowPair(y0, y1, u0, v0, d0, d1);
                            });
}

}  // namespace zelk
