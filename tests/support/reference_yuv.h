// Plain reference of the YUV 4:2:0 conversions, written from the colour
// equations of each arithmetic, for comparison with every tier byte by byte.
#pragma once

#include <cstdint>

namespace zelk {
namespace ref {

// Which routine: byte order of the pixels and, in the 16-bit lanes, the
// coefficient set.
enum class YuvOrder { Bgr, Rgb };

// How a tier computes its pixels.
enum class YuvArithmetic {
    Scalar,            // 32 bits, 16 fraction bits; RGB rounds red and blue
    Lanes,             // signed 16-bit lanes, every block
    LanesScalarTail,   // lanes for whole groups of eight blocks, the blocks
                       // after them by the 16-fraction-bit BGR arithmetic
                       // (no rounding), stored in RGB order
};

// Channel values of one pixel before saturation.
struct ChannelValues {
    int32_t b;
    int32_t g;
    int32_t r;
};

// The 32-bit arithmetic; `rounding` adds one half to red and blue.
ChannelValues ScalarValues(int32_t y, int32_t u, int32_t v, bool rounding);
// The 16-bit lane arithmetic with the coefficient set of `order`.
ChannelValues LaneValues(YuvOrder order, int32_t y, int32_t u, int32_t v);
// What `arithmetic` gives for a block inside a whole group (inGroup) or
// after the last one.
ChannelValues ValuesOf(YuvOrder order, YuvArithmetic arithmetic, bool inGroup, int32_t y,
                       int32_t u, int32_t v);

uint8_t ClampToByte(int32_t value);

// The arithmetic of `tier` (0 to 6) for `order`.
YuvArithmetic TierArithmetic(int tier, YuvOrder order);

// Converts the even part of a width x height image as `arithmetic` does,
// writing only the converted region of dst. No checks: the arguments must
// describe valid planes and a valid destination.
void ConvertYuv420(YuvOrder order, YuvArithmetic arithmetic, const uint8_t* const planes[3],
                   const int32_t steps[3], uint8_t* dst, int32_t dstStep, int32_t width,
                   int32_t height);

}  // namespace ref
}  // namespace zelk
