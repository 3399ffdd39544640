/*
 * Computes a bilinear resize one destination pixel at a time. ResizeLinearReference first builds a
 * table per axis, which splits each position's source coordinate into a floor index and a
 * fraction, the latter kept as a float and as a 14-bit integer weight. Each channel then takes one
 * of three paths: an edge-row strip, an edge-column strip, or the interior, where two horizontal
 * blends feed a vertical one. The tier picks float or integer blends and must be the one the
 * tables were built for.
 */
#include "reference_linear.h"

#include <cmath>
#include <cstddef>

#include "common/types.h"

namespace zelk {
namespace ref {

namespace {

// Values pass through memory so that every operation is rounded to its
// type, whatever register precision the host computes in.
double D(double v) {
    volatile double stored = v;
    return stored;
}

// Float operands combined in double and rounded here give the same result as one single-precision
// operation to nearest, because 53 bits are at least 2 * 24 + 2.
float S(double v) {
    volatile float stored = static_cast<float>(v);
    return stored;
}

// Round half to even, written out.
// The float tiers convert in the host's rounding mode: to nearest, ties to
// even, unless the host has set another.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Euclid's algorithm; the result is 0 only when both arguments are 0.
uint32_t Gcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// 128-bit magnitudes for the exact fused coordinate.
struct U128 {
    uint64_t hi;
    uint64_t lo;
};

bool Less(U128 a, U128 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

// Needs a >= b. A low half that wraps borrows one from the high half.
U128 Sub(U128 a, U128 b) {
    U128 r;
    r.lo = a.lo - b.lo;
    r.hi = a.hi - b.hi - (a.lo < b.lo ? 1 : 0);
    return r;
}

// Index of the highest set bit plus one, and 0 for zero.
int BitLength(U128 v) {
    int n = 0;
    if (v.hi != 0) {
        n = 64;
        for (uint64_t h = v.hi; h != 0; h >>= 1) ++n;
        return n;
    }
    for (uint64_t l = v.lo; l != 0; l >>= 1) ++n;
    return n;
}

// Needs s below 128. Zero returns early because the last line would shift v.hi by 64, which is
// undefined.
U128 ShiftRight(U128 v, int s) {
    if (s == 0) return v;
    if (s >= 64) return U128{0, v.hi >> (s - 64)};
    return U128{v.hi >> s, (v.lo >> s) | (v.hi << (64 - s))};
}

bool Bit(U128 v, int b) { return b >= 64 ? ((v.hi >> (b - 64)) & 1) != 0 : ((v.lo >> b) & 1) != 0; }

bool AnyBelow(U128 v, int b) {  // any of bits 0 .. b - 1 set
    if (b <= 0) return false;
    if (b >= 64) return v.lo != 0 || (b > 64 && (v.hi & ((uint64_t(1) << (b - 64)) - 1)) != 0);
    return (v.lo & ((uint64_t(1) << b) - 1)) != 0;
}

// (2i + 1) / 2 * ratio - 1 / 2 exactly, rounded once to nearest even. With
// ratio = M * 2^E (M a 53-bit integer), the value is N * 2^(E - 1) where
// N = (2i + 1) * M - 2^-E is an integer below 2^86.
double FusedCoordinate(int64_t i, double ratio) {
    int exponent = 0;
    // frexp gives a mantissa in [0.5, 1), so m is exact. For ratio 1.5 and i = 0: m = 3 * 2^51, e
    // = -52, N = 3 * 2^51 - 2^52 = 2^51, and the result is 2^51 * 2^-53 = 0.25.
    const double mantissa = std::frexp(ratio, &exponent);
    const uint64_t m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    const int e = exponent - 53;  // -84 .. -21 for the ratios a record can hold
    const uint64_t u = static_cast<uint64_t>(2 * i + 1);
    // Multiplies u by the low 32 and the high 21 bits of m. Both products fit 64 bits while u is
    // below 2^32, and a sum smaller than t0 shows a carry into the high half.
    const uint64_t t0 = u * (m & 0xFFFFFFFFu);
    const uint64_t t1 = u * (m >> 32);
    U128 product;
    product.lo = t0 + (t1 << 32);
    product.hi = (t1 >> 32) + (product.lo < t0 ? 1 : 0);
    const int half = -e;
    const U128 offset =
        half >= 64 ? U128{uint64_t(1) << (half - 64), 0} : U128{0, uint64_t(1) << half};
    // The magnitudes are unsigned, so the sign is kept apart. Ratio 0.5 at i = 0 has product 2^52
    // and offset 2^53, which gives -0.25.
    const bool negative = Less(product, offset);
    const U128 n = negative ? Sub(offset, product) : Sub(product, offset);
    const int length = BitLength(n);
    if (length == 0) return 0.0;
    double value;
    if (length <= 53) {
        value = std::ldexp(static_cast<double>(n.lo), e - 1);
    } else {
        // Keeps the top 53 bits and rounds on the dropped ones: up above half, and at exactly half
        // only if q is odd. A carry to q = 2^53 is still exact as a double.
        const int drop = length - 53;
        uint64_t q = ShiftRight(n, drop).lo;
        const bool halfBit = Bit(n, drop - 1);
        const bool sticky = AnyBelow(n, drop - 1);
        if (halfBit && (sticky || (q & 1) != 0)) ++q;
        value = std::ldexp(static_cast<double>(q), e - 1 + drop);
    }
    return negative ? -value : value;
}

// Row and column may lie outside the image, such as -1, as long as that memory is readable. The
// offset is formed in 64 bits so that step * row cannot overflow 32.
const uint8_t* Pixel(const LinearSourceImage& s, int32_t row, int32_t column) {
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(static_cast<int64_t>(s.step) * row +
                                                              3 * static_cast<int64_t>(column));
    return s.row0 + offset;
}

}  // namespace

double LinearCoordinate(uint32_t srcReduced, uint32_t dstReduced, int64_t i, bool fused) {
    const double ratio = D(static_cast<double>(srcReduced) / static_cast<double>(dstReduced));
    if (fused) return FusedCoordinate(i, ratio);
    const double product = D((static_cast<double>(i) + 0.5) * ratio);
    return D(product - 0.5);
}

bool IsFloatTier(int tier) { return tier == TierGeneric || tier == TierSse2; }

LinearAxis LinearAxisReference(int tier, int32_t srcLength, int32_t dstLength) {
    // Dividing both lengths by g leaves the quotient as it was: 1920 and 1080 become 16 and 9. The
    // lengths must not both be 0, or g would be a zero divisor.
    const uint32_t g = Gcd(static_cast<uint32_t>(srcLength), static_cast<uint32_t>(dstLength));
    const uint32_t srcReduced = static_cast<uint32_t>(srcLength) / g;
    const uint32_t dstReduced = static_cast<uint32_t>(dstLength) / g;
    LinearAxis axis;
    for (int32_t i = 0; i < dstLength; ++i) {
        const double x = LinearCoordinate(srcReduced, dstReduced, i, tier == TierAvx2);
        // Floor, not truncation, so a coordinate before the first sample gets index -1. Length 2
        // to 4 at i = 0: x = -0.25, index -1, fraction 0.75, weight 12288.
        const double k = std::floor(x);
        const double fraction = D(x - k);
        axis.coordinate.push_back(x);
        axis.index.push_back(static_cast<int32_t>(k));
        axis.fraction.push_back(S(fraction));
        // Truncates to 0 .. 16384. The 1e-7 lifts a product lying just below an integer up to it,
        // so a fraction just under 1 gives 16384.
        axis.weight.push_back(static_cast<int32_t>(D(D(fraction * 16384.0) + 1e-7)));
        // Coordinates never decrease with i, so the counted positions are runs at the two ends and
        // the counts serve as strip widths. With a source length of at least 1 the runs cannot
        // overlap. Length 2 to 4 counts one at each end.
        if (x < 0.0) ++axis.lowCount;
        if (x >= static_cast<double>(srcLength) - 1.0) ++axis.highCount;
    }
    return axis;
}

// The result keeps its fraction, so 10 and 20 at 0.25 pass 12.5 on to FloatVertical, which does
// the rounding to an integer.
float FloatHorizontal(int tier, uint8_t a, uint8_t b, float fraction) {
    const int32_t d = int32_t(b) - int32_t(a);
    if (tier == TierSse2) return S(S(static_cast<float>(d) * static_cast<double>(fraction)) + a);
    return S(D(D(d * static_cast<double>(fraction)) + a));
}

uint8_t FloatVertical(int tier, float upper, float lower, float fraction) {
    double v;
    if (tier == TierSse2) {
        v = S(S(S(static_cast<double>(lower) - upper) * static_cast<double>(fraction)) + upper);
    } else {
        v = D(D(D(static_cast<double>(lower) - upper) * static_cast<double>(fraction)) + upper);
    }
    return Clamp(RoundHalfEven(v));
}

// Strips blend in one direction only, so this rounds straight to a byte: 2 and 3 at 0.5 give 2.5,
// stored as 2 when ties go to even.
uint8_t FloatBorder(int tier, uint8_t a, uint8_t b, float fraction) {
    const int32_t d = int32_t(b) - int32_t(a);
    double v;
    if (tier == TierSse2) {
        v = S(S(static_cast<float>(d) * static_cast<double>(fraction)) + a);
    } else {
        v = D(D(d * static_cast<double>(fraction)) + a);
    }
    return Clamp(RoundHalfEven(v));
}

// The weights add up to 16384, and dropping 8 of the 14 fraction bits leaves 6. For 10 and 20 with
// e = 4096 the sum is 204800 and the result 800, which is 12.5 * 64.
int32_t FixedHorizontal(uint8_t a, uint8_t b, int32_t e) {
    return static_cast<int32_t>(
        (uint32_t(a) * uint32_t(16384 - e) + uint32_t(b) * uint32_t(e) + 128) >> 8);
}

// 6 plus 14 fraction bits make 20, and 524288 is one half. Two rows of 800 (12.5) give 13, so ties
// go up here.
uint8_t FixedVertical(int32_t upper, int32_t lower, int32_t e) {
    return Clamp((upper * (16384 - e) + lower * e + 524288) >> 20);
}

// An even whole part rounds up from a fraction of 8192 / 16384, an odd one already from 8191: 13 *
// 16384 + 8191 gives 14, but 12 * 16384 + 8191 gives 12. The result cannot pass 255, so there is
// no clamp.
uint8_t FixedBorder(uint8_t a, uint8_t b, int32_t e) {
    const uint32_t s = uint32_t(a) * uint32_t(16384 - e) + uint32_t(b) * uint32_t(e);
    return static_cast<uint8_t>((s + 8192 + ((s >> 14) & 1)) >> 14);
}

void ResizeLinearReference(int tier, const LinearSourceImage& source, int32_t dstWidth,
                           int32_t dstHeight, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t border, uint8_t* dst, int32_t dstStep) {
    const LinearAxis v = LinearAxisReference(tier, source.height, dstHeight);
    const LinearAxis h = LinearAxisReference(tier, source.width, dstWidth);
    const bool replicate = (border & 7) == 1;
    // A side bit sets its strip to zero width, and those pixels take the ordinary path with their
    // index as it is. With border 0x11 the top rows read source row -1.
    const int32_t top = replicate && !(border & 0x10) ? v.lowCount : 0;
    const int32_t bottom = replicate && !(border & 0x20) ? v.highCount : 0;
    const int32_t left = replicate && !(border & 0x40) ? h.lowCount : 0;
    const int32_t right = replicate && !(border & 0x80) ? h.highCount : 0;
    const bool isFloat = IsFloatTier(tier);

    for (int32_t i = 0; i < height; ++i) {
        // Tables and strip tests use positions in the whole destination, while out counts from the
        // region's first pixel. A region therefore equals the same cut of the full resize.
        const int32_t Y = y + i;
        const int32_t r = v.index[Y];
        const bool inTop = Y < top;
        const bool inBottom = Y >= dstHeight - bottom;
        for (int32_t j = 0; j < width; ++j) {
            const int32_t X = x + j;
            const int32_t c = h.index[X];
            const bool inLeft = X < left;
            const bool inRight = X >= dstWidth - right;
            uint8_t* out =
                dst + static_cast<std::ptrdiff_t>(static_cast<int64_t>(dstStep) * i) + 3 * j;
            for (int k = 0; k < 3; ++k) {
                uint8_t value;
                if (inTop || inBottom) {
                    // The edge row interpolated along the row; corners take the
                    // edge row's end pixel twice.
                    const int32_t R = inTop ? 0 : source.height - 1;
                    const int32_t ca = inLeft ? 0 : inRight ? source.width - 1 : c;
                    const int32_t cb = inLeft ? 0 : inRight ? source.width - 1 : c + 1;
                    const uint8_t a = Pixel(source, R, ca)[k];
                    const uint8_t b = Pixel(source, R, cb)[k];
                    value = isFloat ? FloatBorder(tier, a, b, h.fraction[X])
                                    : FixedBorder(a, b, h.weight[X]);
                } else if (inLeft || inRight) {
                    // The column is fixed, so the blend runs down it with the vertical fraction or
                    // weight.
                    const int32_t C = inLeft ? 0 : source.width - 1;
                    const uint8_t a = Pixel(source, r, C)[k];
                    const uint8_t b = Pixel(source, r + 1, C)[k];
                    value = isFloat ? FloatBorder(tier, a, b, v.fraction[Y])
                                    : FixedBorder(a, b, v.weight[Y]);
                } else {
                    const uint8_t a0 = Pixel(source, r, c)[k];
                    const uint8_t b0 = Pixel(source, r, c + 1)[k];
                    const uint8_t a1 = Pixel(source, r + 1, c)[k];
                    const uint8_t b1 = Pixel(source, r + 1, c + 1)[k];
                    if (isFloat) {
                        const float f = h.fraction[X];
                        value = FloatVertical(tier, FloatHorizontal(tier, a0, b0, f),
                                              FloatHorizontal(tier, a1, b1, f), v.fraction[Y]);
                    } else {
                        const int32_t e = h.weight[X];
                        value = FixedVertical(FixedHorizontal(a0, b0, e),
                                              FixedHorizontal(a1, b1, e), v.weight[Y]);
                    }
                }
                out[k] = value;
            }
        }
    }
}

}  // namespace ref
}  // namespace zelk
