/*
 * Converts 4:2:0 planes to packed 3-byte pixels, one pixel at a time. TierArithmetic maps a tier
 * and byte order to an arithmetic, which the caller hands to ConvertYuv420. For each pixel
 * ValuesOf then chooses between 32-bit fixed point and emulated 16-bit lanes. Channel values stay
 * unclamped until they are stored.
 */
#include "reference_yuv.h"

#include <cstddef>

#include "common/types.h"

namespace zelk {
namespace ref {

namespace {

// Division rounding towards minus infinity.
int64_t FloorDiv(int64_t a, int64_t d) {
    // C++ division truncates towards zero, so a negative inexact quotient needs one less: -1 /
    // 65536 must give -1, as an arithmetic right shift does.
    const int64_t q = a / d;
    return (a % d != 0 && ((a < 0) != (d < 0))) ? q - 1 : q;
}

// Upper half of the signed 32-bit product of two 16-bit lanes.
int32_t MulHigh(int32_t a, int32_t b) { return static_cast<int32_t>(FloorDiv(int64_t(a) * b, 65536)); }

int32_t AddSaturated16(int32_t a, int32_t b) {
    const int32_t s = a + b;
    return s < -32768 ? -32768 : s > 32767 ? 32767 : s;
}

struct LaneSet {
    int32_t bu, gu, gv, rv;
};

// The colour-model factors times 8192, rounded; RGB one smaller in magnitude.
const LaneSet kBgrLanes = {16646, -3228, -4760, 9339};
const LaneSet kRgbLanes = {16645, -3227, -4759, 9338};

// One output lane: (2Y + mulhi(Cu, kU)) + mulhi(Cv, kV), halved.
int32_t Lane(int32_t y, int32_t cu, int32_t kU, int32_t cv, int32_t kV) {
    // The chroma inputs carry a factor of 16 and the coefficients 8192; the high half divides by
    // 65536, which leaves twice the chroma term, to match 2 * y. For y = 100, u = 138, v = 128,
    // blue is (200 + 40) / 2 = 120.
    const int32_t s = AddSaturated16(AddSaturated16(2 * y, MulHigh(cu, kU)), MulHigh(cv, kV));
    return static_cast<int32_t>(FloorDiv(s, 2));
}

const uint8_t* Row(const uint8_t* base, int32_t r, int32_t step) {
    return base + static_cast<std::ptrdiff_t>(r) * step;
}

}  // namespace

uint8_t ClampToByte(int32_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

ChannelValues ScalarValues(int32_t y, int32_t u, int32_t v, bool rounding) {
    const int64_t s = int64_t(y) * 65536;
    // One half in 16 fraction bits. For y = 0 and u = 144 blue is 32.51, stored as 32 without
    // rounding and 33 with it. Green has no such term.
    const int64_t half = rounding ? 32768 : 0;
    const int64_t du = u - 128;
    const int64_t dv = v - 128;
    ChannelValues c;
    c.r = static_cast<int32_t>(FloorDiv(s + 74711 * dv + half, 65536));
    c.g = static_cast<int32_t>(FloorDiv(s - 38076 * dv - 25821 * du, 65536));
    c.b = static_cast<int32_t>(FloorDiv(s + 133169 * du + half, 65536));
    return c;
}

ChannelValues LaneValues(YuvOrder order, int32_t y, int32_t u, int32_t v) {
    const LaneSet& k = order == YuvOrder::Rgb ? kRgbLanes : kBgrLanes;
    // This is 16 * (u - 128), from -2048 to 2032, so it fits a 16-bit lane.
    const int32_t cu = 16 * u - 2048;
    const int32_t cv = 16 * v - 2048;
    ChannelValues c;
    c.b = Lane(y, cu, k.bu, cv, 0);
    c.g = Lane(y, cu, k.gu, cv, k.gv);
    c.r = Lane(y, cu, 0, cv, k.rv);
    return c;
}

ChannelValues ValuesOf(YuvOrder order, YuvArithmetic arithmetic, bool inGroup, int32_t y,
                       int32_t u, int32_t v) {
    switch (arithmetic) {
    case YuvArithmetic::Scalar:
        return ScalarValues(y, u, v, order == YuvOrder::Rgb);
    case YuvArithmetic::LanesScalarTail:
        if (!inGroup) return ScalarValues(y, u, v, false);
        break;
    case YuvArithmetic::Lanes:
        break;
    }
    return LaneValues(order, y, u, v);
}

YuvArithmetic TierArithmetic(int tier, YuvOrder order) {
    if (tier == TierGeneric) return YuvArithmetic::Scalar;
    if (tier == TierSse2 && order == YuvOrder::Rgb) return YuvArithmetic::LanesScalarTail;
    return YuvArithmetic::Lanes;
}

void ConvertYuv420(YuvOrder order, YuvArithmetic arithmetic, const uint8_t* const planes[3],
                   const int32_t steps[3], uint8_t* dst, int32_t dstStep, int32_t width,
                   int32_t height) {
    const int32_t blocks = width / 2;
    // Whole groups of eight blocks, 16 pixels. Width 38 has 19 blocks, of which 16 are grouped, so
    // pixels 32 to 37 form the tail.
    const int32_t groupedBlocks = blocks - blocks % 8;
    // An odd last row is left unwritten, as is an odd last column. Two rows share each chroma row.
    for (int32_t r = 0; r < height / 2 * 2; ++r) {
        const uint8_t* yRow = Row(planes[0], r, steps[0]);
        const uint8_t* uRow = Row(planes[1], r / 2, steps[1]);
        const uint8_t* vRow = Row(planes[2], r / 2, steps[2]);
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(r) * dstStep;
        for (int32_t x = 0; x < blocks * 2; ++x) {
            const int32_t j = x / 2;
            const ChannelValues c =
                ValuesOf(order, arithmetic, j < groupedBlocks, yRow[x], uRow[j], vRow[j]);
            const bool rgb = order == YuvOrder::Rgb;
            out[3 * x + 0] = ClampToByte(rgb ? c.r : c.b);
            out[3 * x + 1] = ClampToByte(c.g);
            out[3 * x + 2] = ClampToByte(rgb ? c.b : c.r);
        }
    }
}

}  // namespace ref
}  // namespace zelk
