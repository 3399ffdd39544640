// One 2x2 block in 32-bit integers with 16 fraction bits: the arithmetic of
// the generic tier, also used for the leftover blocks of the SSE2 RGB kernel.
#pragma once

#include <cstdint>

#include "color/clamp_table.h"

namespace zelk {

// Colour-model factors times 65536, rounded to the nearest integer.
constexpr int32_t kScalarRv = 74711;   // 1.140
constexpr int32_t kScalarGv = 38076;   // 0.581
constexpr int32_t kScalarGu = 25821;   // 0.394
constexpr int32_t kScalarBu = 133169;  // 2.032
// Half of one unit of the 16 fraction bits: rounds to nearest, halves up.
constexpr int32_t kScalarHalf = 32768;

// Channel offsets of a block, already shifted down. Since y * 65536 has no
// fraction bits, (y * 65536 + t) >> 16 equals y + (t >> 16), which lets the
// four pixels of a block share one shift per channel.
struct BlockChroma {
    int32_t b;
    int32_t g;
    int32_t r;
};

static inline BlockChroma ScalarChromaOf(uint8_t uSample, uint8_t vSample, int32_t rbRounding) {
    const int32_t u = uSample - 128;
    const int32_t v = vSample - 128;
    BlockChroma c;
    c.r = (kScalarRv * v + rbRounding) >> 16;
    c.g = (-kScalarGv * v - kScalarGu * u) >> 16;
    c.b = (kScalarBu * u + rbRounding) >> 16;
    return c;
}

// Writes one pixel as B,G,R or, with rgbOrder, R,G,B.
static inline void StoreBlockPixel(uint8_t* d, int32_t y, const BlockChroma& c, bool rgbOrder) {
    const uint8_t b = ClampTable[y + c.b];
    const uint8_t g = ClampTable[y + c.g];
    const uint8_t r = ClampTable[y + c.r];
    d[0] = rgbOrder ? r : b;
    d[1] = g;
    d[2] = rgbOrder ? b : r;
}

// `blocks` blocks of a row pair, one at a time: two Y bytes of each row,
// one U and one V byte, six destination bytes in each row.
// chromaOf(u, v) gives the block's BlockChroma.
template <typename ChromaFn>
static inline void ConvertBlocks(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                 const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t blocks,
                                 ChromaFn chromaOf, bool rgbOrder) {
    for (int32_t j = 0; j < blocks; ++j) {
        const BlockChroma c = chromaOf(*u, *v);
        StoreBlockPixel(d0, y0[0], c, rgbOrder);
        StoreBlockPixel(d0 + 3, y0[1], c, rgbOrder);
        StoreBlockPixel(d1, y1[0], c, rgbOrder);
        StoreBlockPixel(d1 + 3, y1[1], c, rgbOrder);
        y0 += 2;
        y1 += 2;
        ++u;
        ++v;
        d0 += 6;
        d1 += 6;
    }
}

// The 16-fraction-bit arithmetic over a row pair; rbRounding is added to
// red and blue before the shift.
static inline void ConvertScalarBlocks(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                       const uint8_t* v, uint8_t* d0, uint8_t* d1,
                                       int32_t blocks, int32_t rbRounding, bool rgbOrder) {
    ConvertBlocks(y0, y1, u, v, d0, d1, blocks,
                  [rbRounding](uint8_t uSample, uint8_t vSample) {
                      return ScalarChromaOf(uSample, vSample, rbRounding);
                  },
                  rgbOrder);
}

}  // namespace zelk
