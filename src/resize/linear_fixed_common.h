// The fixed-point arithmetic that the bilinear row kernels of the SSSE3 to
// AVX2 tiers share: the horizontal values of byte pairs, the loads and
// shuffles that gather those pairs for eight columns, and the vertical blend
// in the form the fused and chained sweeps use. Included by tier units
// only; its helpers live in the including unit's tier namespace (see
// common/tier_unit.h).
//
// A row buffer holds each channel value times 64 (Q6), from 0 to 16320;
// weights are in units of 1/16384 (Q14).
//
// Horizontal: out = (a * (16384 - e) + b * e + 128) >> 8. Since
// 16384 * a / 256 = 64 * a exactly, this equals 64 * a + floor((d * e + 128)
// / 256) with d = b - a, and floor((d * e + 128) / 256) is exactly what
// pmulhrsw gives for 128 * d (at most 32640 in magnitude) and e (at most
// 16384): floor((128 * d * e + 2^14) / 2^15). So eight values take one
// multiply in 16-bit lanes.
//
// Vertical: byte = (T * (16384 - e) + B * e + 2^19) >> 20. Writing
// D * e = Q * 2^14 + R with 0 <= R < 2^14 and D = B - T, this is
// (T + Q + 32) >> 6, and Q = floor(D * 4e / 2^16) is pmulhw of D (at most
// 16320 in magnitude) and 4e, which fits 16 bits for e < 8192. Above 8192
// the rows change roles: T + floor(D * e / 2^14) = B + floor(-D * e' / 2^14)
// with e' = 16384 - e, since D * e = 16384 * D - D * e'; so the lower row is
// the base and e' < 8192 its partner's weight. At e = 8192 exactly,
// Q = floor(D / 2), an arithmetic shift. Last, (x + 32) >> 6 for x = T + Q
// (0 to 16320) is pmulhrsw(x, 512) = floor((512x + 2^14) / 2^15): one
// multiply instead of an addition and a shift. All these rewrites give
// exactly the bytes of the formulas.
#pragma once

#if !defined(ZELK_TIER)
#error "linear_fixed_common.h is included by tier units only"
#endif

#include <immintrin.h>
#include <stdint.h>

#include "resize/linear_common.h"

namespace zelk {
namespace ZELK_TIER {

static inline __m128i LoadPixelPairs(const uint8_t* row, const int32_t* columnOffsets) {
    const __m128i low =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + LoadInt32(columnOffsets)));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(low),
                     reinterpret_cast<const double*>(row + LoadInt32(columnOffsets + 1))));
}

// Byte pairs (a, b) of one channel value each, from two pixel-pair blocks
// [pair j | pair j + 1], each pair being a0 a1 a2 b0 b1 b2 at byte 0 or 8.
// Constant vectors rather than tables, so the compiler keeps them in
// registers or its constant pool across the stores of a block.
static inline __m128i PairShuffle(int i) {
    constexpr char Z = kZeroByte;
    switch (i) {
        // values 0-7: pairs 0 and 1 whole, pair 2 channels 0-1
        case 0:
            return _mm_setr_epi8(0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, Z, Z, Z, Z);
        case 1:
            return _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 0, 3, 1, 4);
        // values 8-15: pair 2 channel 2, pairs 3 and 4, pair 5 channel 0
        case 2:
            return _mm_setr_epi8(2, 5, 8, 11, 9, 12, 10, 13, Z, Z, Z, Z, Z, Z, Z, Z);
        case 3:
            return _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, 0, 3, 1, 4, 2, 5, 8, 11);
        // values 16-23: pair 5 channels 1-2, pairs 6 and 7
        case 4:
            return _mm_setr_epi8(9, 12, 10, 13, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z);
        default:
            return _mm_setr_epi8(Z, Z, Z, Z, 0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13);
    }
}

// 64 * a + pmulhrsw(128 * d, e) for eight byte pairs.
static inline __m128i HorizontalValues(__m128i pairs, __m128i e) {
    const __m128i scaled = _mm_maddubs_epi16(pairs, _mm_set1_epi16(0x0040));  // 64 * a
    const __m128i delta = _mm_maddubs_epi16(pairs, _mm_set1_epi16(0x40C0));   // 64 * d
    return _mm_add_epi16(scaled, _mm_mulhrs_epi16(_mm_add_epi16(delta, delta), e));
}

#if ZELK_HAS_AVX2
static inline __m256i HorizontalValues256(__m256i pairs, __m256i e) {
    const __m256i scaled = _mm256_maddubs_epi16(pairs, _mm256_set1_epi16(0x0040));
    const __m256i delta = _mm256_maddubs_epi16(pairs, _mm256_set1_epi16(0x40C0));
    return _mm256_add_epi16(scaled, _mm256_mulhrs_epi16(_mm256_add_epi16(delta, delta), e));
}

static inline __m256i Join(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}
#endif

static inline __m128i ShufflePairs(__m128i first, __m128i second, int group) {
    return _mm_or_si128(_mm_shuffle_epi8(first, PairShuffle(2 * group)),
                        _mm_shuffle_epi8(second, PairShuffle(2 * group + 1)));
}

// The pixel pairs of eight columns, two columns per register.
struct Block8Pairs {
    __m128i x[4];
};

static inline Block8Pairs LoadBlock8Pairs(const uint8_t* row, const int32_t* offsets) {
    Block8Pairs p;
    for (int k = 0; k < 4; ++k) p.x[k] = LoadPixelPairs(row, offsets + 2 * k);
    return p;
}

// Values 8g to 8g + 7 of the eight columns, against their weights e.
static inline __m128i Block8Values(const Block8Pairs& p, int g, __m128i e) {
    return HorizontalValues(ShufflePairs(p.x[g], p.x[g + 1], g), e);
}

// Lines of a later row under a block's columns (from its first pair at byte
// offset at; two, or the given count), none past lastPair, the row's last
// pair that pass reads. Always inlined: GCC's interprocedural pass takes a
// function that only prefetches for one without side effects and drops its
// calls.
static inline __attribute__((always_inline)) void PrefetchUnder(const uint8_t* row, int32_t at,
                                                                int32_t lastPair,
                                                                int32_t lines = 2) {
    _mm_prefetch(reinterpret_cast<const char*>(row + at), _MM_HINT_T0);
    for (int32_t k = 1; k < lines; ++k) {
        const int32_t line = at + 64 * k < lastPair ? at + 64 * k : lastPair;
        _mm_prefetch(reinterpret_cast<const char*>(row + line), _MM_HINT_T0);
    }
}

// The vertical blend in one form for every weight, for rows that share
// d = T - B: byte = (base + pmulhw(d, k) + 32) >> 6, where
//   e < 8192:  base T, k = -4e           (T + floor(D * e / 2^14), D = B - T)
//   e = 8192:  base T, k = -32768        (T + floor(D / 2))
//   e > 8192:  base B, k = 4 (16384 - e) (B + floor(-D * (16384 - e) / 2^14))
// pmulhw(d, -4e) is pmulhw(-d, 4e) exactly (the same product), so these are
// the values of LinearVerticalPass. BlendFactor is k; the lower row is the
// base when BlendFromLower.
static inline int16_t BlendFactor(int32_t e) {
    return static_cast<int16_t>(e < kLinearWeightOne / 2    ? -4 * e
                                : e == kLinearWeightOne / 2 ? -32768
                                                            : 4 * (kLinearWeightOne - e));
}

static inline bool BlendFromLower(int32_t e) { return e > kLinearWeightOne / 2; }

}  // namespace ZELK_TIER
}  // namespace zelk
