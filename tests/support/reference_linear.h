// Plain reference of the bilinear resize, written from its formulas: the
// setup of one axis, the float family (tiers 0 and 1) and the fixed-point
// family (tiers 2 to 6), and the value of every destination pixel, border
// strips included. It computes each pixel on its own, with no row buffers.
#pragma once

#include <cstdint>
#include <vector>

namespace zelk {
namespace ref {

// Source coordinate (i + 0.5) * ratio - 0.5 of destination position i, with
// ratio the double quotient srcReduced / dstReduced: the product and the
// difference each rounded to double, or (fused) the exact value rounded once.
double LinearCoordinate(uint32_t srcReduced, uint32_t dstReduced, int64_t i, bool fused);

struct LinearAxis {
    std::vector<double> coordinate;
    std::vector<int32_t> index;
    std::vector<float> fraction;  // float family
    std::vector<int32_t> weight;  // fixed-point family: e, the weight of sample index + 1
    int32_t lowCount = 0;         // positions with coordinate < 0
    int32_t highCount = 0;        // positions with coordinate >= srcLength - 1
};

// The tables a tier's setup builds for one axis.
LinearAxis LinearAxisReference(int tier, int32_t srcLength, int32_t dstLength);

bool IsFloatTier(int tier);

// Float family. Tier 1 rounds every operation to single precision; tier 0
// rounds every operation to double and only the stored result to single.
float FloatHorizontal(int tier, uint8_t a, uint8_t b, float fraction);
uint8_t FloatVertical(int tier, float upper, float lower, float fraction);
uint8_t FloatBorder(int tier, uint8_t a, uint8_t b, float fraction);

// Fixed-point family: Q6 row values, Q14 weights.
int32_t FixedHorizontal(uint8_t a, uint8_t b, int32_t e);
uint8_t FixedVertical(int32_t upper, int32_t lower, int32_t e);
uint8_t FixedBorder(uint8_t a, uint8_t b, int32_t e);

struct LinearSourceImage {
    const uint8_t* row0;  // pixel (0, 0)
    int32_t step;
    int32_t width;
    int32_t height;
};

// Writes rows y .. y + height - 1 and columns x .. x + width - 1 of the
// srcWidth x srcHeight -> dstWidth x dstHeight resize at `tier` into dst (the
// region's first pixel). `border` is the resize's border argument:
// BorderReplicate (1), optionally with side bits 0x10 top, 0x20 bottom, 0x40
// left, 0x80 right, or BorderInMemory (6); a side flagged or in memory reads
// the pixels next to the image instead of forming a strip.
void ResizeLinearReference(int tier, const LinearSourceImage& source, int32_t dstWidth,
                           int32_t dstHeight, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t border, uint8_t* dst, int32_t dstStep);

}  // namespace ref
}  // namespace zelk
