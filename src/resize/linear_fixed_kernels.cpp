// Row kernels of the fixed-point tiers (SSSE3 to AVX2). A row buffer holds
// each channel value times 64 (Q6), from 0 to 16320; weights are in units
// of 1/16384 (Q14).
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
//
// Twofold reduction: with every weight 8192 the horizontal value is
// 32 * (a + b) exactly and the vertical byte (s0 + s1 + 2) >> 2, s0 and s1
// the sums of the two pixels of each row; the rows' pixel pairs then lie
// side by side, so the four bytes of each value are summed straight from
// the source.
#include "common/tier_unit.h"

#include <immintrin.h>

#include "resize/linear_common.h"
#include "resize/linear_routines.h"
#include "resize/linear_twofold_columns.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

#if !ZELK_HAS_AVX
// Row buffers are 32-byte aligned here, so the lower tiers load them aligned.
static inline __m128i LoadRow(const int16_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
#else
static inline __m128i LoadRow(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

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
#define Z (-128)  // pshufb: a set top bit writes zero
static inline __m128i PairShuffle(int i) {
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

static inline __m256i PairShuffle256(int low, int high) {
    return Join(PairShuffle(low), PairShuffle(high));
}

// Sixteen columns: 48 values in three 256-bit registers.
static inline void HorizontalBlock16(const uint8_t* row, const int32_t* offsets, const int16_t* e,
                                     int16_t* out) {
    __m128i x[8];
    for (int i = 0; i < 8; ++i) x[i] = LoadPixelPairs(row, offsets + 2 * i);
    // Register r holds values 16r to 16r + 15: lanes of value groups 2r and
    // 2r + 1, each drawn from two pixel-pair blocks.
    const __m256i v0 = _mm256_or_si256(_mm256_shuffle_epi8(Join(x[0], x[1]), PairShuffle256(0, 2)),
                                       _mm256_shuffle_epi8(Join(x[1], x[2]), PairShuffle256(1, 3)));
    const __m256i v1 = _mm256_or_si256(_mm256_shuffle_epi8(Join(x[2], x[4]), PairShuffle256(4, 0)),
                                       _mm256_shuffle_epi8(Join(x[3], x[5]), PairShuffle256(5, 1)));
    const __m256i v2 = _mm256_or_si256(_mm256_shuffle_epi8(Join(x[5], x[6]), PairShuffle256(2, 4)),
                                       _mm256_shuffle_epi8(Join(x[6], x[7]), PairShuffle256(3, 5)));
    const __m256i* weights = reinterpret_cast<const __m256i*>(e);
    __m256i* dst = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(dst, HorizontalValues256(v0, _mm256_loadu_si256(weights)));
    _mm256_storeu_si256(dst + 1, HorizontalValues256(v1, _mm256_loadu_si256(weights + 1)));
    _mm256_storeu_si256(dst + 2, HorizontalValues256(v2, _mm256_loadu_si256(weights + 2)));
}
#endif

static inline __m128i ShufflePairs(__m128i first, __m128i second, int group) {
    return _mm_or_si128(_mm_shuffle_epi8(first, PairShuffle(2 * group)),
                        _mm_shuffle_epi8(second, PairShuffle(2 * group + 1)));
}

static inline void StoreHorizontal(int16_t* out, const int16_t* e, __m128i pairs) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     HorizontalValues(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(e))));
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

// Eight columns: 24 values in three 128-bit registers.
static inline void HorizontalBlock8(const uint8_t* row, const int32_t* offsets, const int16_t* e,
                                    int16_t* out) {
    const Block8Pairs p = LoadBlock8Pairs(row, offsets);
    for (int g = 0; g < 3; ++g) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * g),
                         Block8Values(p, g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 8 * g))));
    }
}

#if !ZELK_HAS_AVX2
// Two lines of a later row under a block's columns (from its first pair at
// byte offset at), none past lastPair, the row's last pair that pass reads.
static inline void PrefetchUnder(const uint8_t* row, int32_t at, int32_t lastPair) {
    const int32_t far = at + 64 < lastPair ? at + 64 : lastPair;
    _mm_prefetch(reinterpret_cast<const char*>(row + at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(row + far), _MM_HINT_T0);
}
#endif

#if !ZELK_HAS_AVX2
// Eight columns of a twofold enlargement (linear_twofold_columns.h): all
// their pairs lie within 18 source bytes, so one 16-byte window, or two
// overlapping ones at the first pair and 2 bytes on, hold every pair, and
// one shuffle per eight values gathers them instead of two. The windows
// end before the last column's pair and the 2 bytes after it, which the
// block loop may read.

// Whether eight columns' offsets follow the pattern of the given phase.
template <int kPhase>
static inline bool IsTwofoldBlock(const int32_t* offsets) {
    const __m128i first = _mm_set1_epi32(LoadInt32(offsets));
    const int32_t* p = kTwofoldColumns[kPhase];
    const __m128i low = _mm_add_epi32(first, _mm_setr_epi32(p[0], p[1], p[2], p[3]));
    const __m128i high = _mm_add_epi32(first, _mm_setr_epi32(p[4], p[5], p[6], p[7]));
    const __m128i same = _mm_and_si128(
        _mm_cmpeq_epi32(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets))),
        _mm_cmpeq_epi32(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(offsets + 4))));
    return _mm_movemask_epi8(same) == 0xFFFF;
}

template <int kPhase>
static inline void TwofoldBlock8(const uint8_t* row, const int32_t* offsets, const int16_t* e,
                                 int16_t* out) {
    const uint8_t* first = row + LoadInt32(offsets);
    const __m128i window0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i window2 =
        kPhase == 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 2)) : window0;
    for (int g = 0; g < 3; ++g) {
        const __m128i mask =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kTwofoldMasks.group[kPhase][g]));
        const __m128i window = kTwofoldWindow[kPhase][g] == 0 ? window0 : window2;
        StoreHorizontal(out + 8 * g, e + 8 * g, _mm_shuffle_epi8(window, mask));
    }
}

// The blocks of a row whose first block has the given phase; the blocks of
// a twofold enlargement's interior all have it, as each starts 8 columns on.
template <int kPhase>
static inline uint32_t TwofoldBlocks(const uint8_t* row, uint32_t wide,
                                     const int32_t* columnOffsets, const int16_t* channelWeights,
                                     int16_t* out) {
    uint32_t j = 0;
    for (; j + 8 <= wide; j += 8) {
        const int16_t* e = channelWeights + 3 * static_cast<size_t>(j);
        int16_t* values = out + 3 * static_cast<size_t>(j);
        if (IsTwofoldBlock<kPhase>(columnOffsets + j)) {
            TwofoldBlock8<kPhase>(row, columnOffsets + j, e, values);
        } else {
            HorizontalBlock8(row, columnOffsets + j, e, values);
        }
    }
    return j;
}
#endif

static inline uint8_t VerticalValue(int32_t upper, int32_t lower, int32_t e) {
    return ClampToByte((upper * (kLinearWeightOne - e) + lower * e + 524288) >> 20);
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

// (T + Q + 32) >> 6 for eight values, Q = pmulhw(D, 4e), or D >> 1 when
// the weight is one half; the rounding shift as pmulhrsw by 512.
template <bool kHalf>
static inline __m128i VerticalValues(__m128i t, __m128i b, __m128i fourE) {
    const __m128i d = _mm_sub_epi16(b, t);
    const __m128i q = kHalf ? _mm_srai_epi16(d, 1) : _mm_mulhi_epi16(d, fourE);
    return _mm_mulhrs_epi16(_mm_add_epi16(t, q), _mm_set1_epi16(512));
}

#if ZELK_HAS_AVX2
template <bool kHalf>
static inline __m256i VerticalValues256(const int16_t* upper, const int16_t* lower,
                                        __m256i fourE) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower));
    const __m256i d = _mm256_sub_epi16(b, t);
    const __m256i q = kHalf ? _mm256_srai_epi16(d, 1) : _mm256_mulhi_epi16(d, fourE);
    return _mm256_mulhrs_epi16(_mm256_add_epi16(t, q), _mm256_set1_epi16(512));
}
#endif

// base is the row whose weight is at least one half, e (at most 8192) the
// other row's weight.
template <bool kHalf>
static inline void VerticalRow(uint8_t* dst, uint32_t count, int32_t e, const int16_t* base,
                               const int16_t* other, const uint8_t* ahead) {
    size_t m = 0;
#if ZELK_HAS_AVX2
    const __m256i fourE256 = _mm256_set1_epi16(static_cast<int16_t>(kHalf ? 0 : 4 * e));
    // Two 32-byte stores per step: the loop control is shared by twice the
    // work, which the front end otherwise spends a fifth of its slots on.
    // No requests for the next row here: at this tier they cost the hot
    // frame more than they gain the cold one.
    (void)ahead;
    for (; m + 64 <= count; m += 64) {
        const __m256i v0 = VerticalValues256<kHalf>(base + m, other + m, fourE256);
        const __m256i v1 = VerticalValues256<kHalf>(base + m + 16, other + m + 16, fourE256);
        const __m256i v2 = VerticalValues256<kHalf>(base + m + 32, other + m + 32, fourE256);
        const __m256i v3 = VerticalValues256<kHalf>(base + m + 48, other + m + 48, fourE256);
        // The pack works within 128-bit lanes; the permute restores value order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m + 32),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(v2, v3), 0xD8));
    }
    for (; m + 32 <= count; m += 32) {
        const __m256i low = VerticalValues256<kHalf>(base + m, other + m, fourE256);
        const __m256i high = VerticalValues256<kHalf>(base + m + 16, other + m + 16, fourE256);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m), packed);
    }
#endif
    const __m128i fourE = _mm_set1_epi16(static_cast<int16_t>(kHalf ? 0 : 4 * e));
#if !ZELK_HAS_AVX2
    // Thirty-two values a step, the pointers stepped: less loop per value.
    const int16_t* b = base;
    const int16_t* o = other;
    uint8_t* const end = dst + (count & ~31u);
    for (uint8_t* d = dst; d != end; b += 32, o += 32, d += 32) {
        // A cold destination line is read in before it is overwritten:
        // asking for the next row's lines overlaps that with this row.
        const size_t at = static_cast<size_t>(d - dst);
        if (ahead != nullptr && (at & 32) == 0) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead + at), _MM_HINT_T0);
        }
        const __m128i v0 = VerticalValues<kHalf>(LoadRow(b), LoadRow(o), fourE);
        const __m128i v1 = VerticalValues<kHalf>(LoadRow(b + 8), LoadRow(o + 8), fourE);
        const __m128i v2 = VerticalValues<kHalf>(LoadRow(b + 16), LoadRow(o + 16), fourE);
        const __m128i v3 = VerticalValues<kHalf>(LoadRow(b + 24), LoadRow(o + 24), fourE);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v0, v1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_packus_epi16(v2, v3));
    }
    m = count & ~31u;
#endif
    for (; m + 16 <= count; m += 16) {
        const __m128i low = VerticalValues<kHalf>(LoadRow(base + m), LoadRow(other + m), fourE);
        const __m128i high =
            VerticalValues<kHalf>(LoadRow(base + m + 8), LoadRow(other + m + 8), fourE);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + m), _mm_packus_epi16(low, high));
    }
    for (; m + 8 <= count; m += 8) {
        const __m128i v = VerticalValues<kHalf>(LoadRow(base + m), LoadRow(other + m), fourE);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + m), _mm_packus_epi16(v, v));
    }
    for (; m < count; ++m) {
        dst[m] = VerticalValue(base[m], other[m], e);
    }
}

}  // namespace

void LinearHorizontalPassC3(const uint8_t* row, uint32_t n, const int32_t* columnOffsets,
                            const int16_t* weightPairs, int16_t* out, uint32_t wideColumns,
                            const int16_t* channelWeights, const uint8_t* aheadRow) {
    uint32_t j = 0;
#if ZELK_HAS_AVX2
    // No requests for the later row here: at this tier they cost the hot
    // frame more than they gain the cold one.
    (void)aheadRow;
#endif
    if (channelWeights != nullptr) {
        const uint32_t wide = wideColumns < n ? wideColumns : n;
#if ZELK_HAS_AVX2
        for (; j + 16 <= wide; j += 16) {
            HorizontalBlock16(row, columnOffsets + j, channelWeights + 3 * static_cast<size_t>(j),
                              out + 3 * static_cast<size_t>(j));
        }
#endif
#if !ZELK_HAS_AVX2
        // Rows whose first block is not laid out as a twofold enlargement
        // skip the test.
        if (wide >= 8 && IsTwofoldBlock<0>(columnOffsets)) {
            j = TwofoldBlocks<0>(row, wide, columnOffsets, channelWeights, out);
        } else if (wide >= 8 && IsTwofoldBlock<1>(columnOffsets)) {
            j = TwofoldBlocks<1>(row, wide, columnOffsets, channelWeights, out);
        }
#endif
#if !ZELK_HAS_AVX2
        // The rows of a frame that comes from memory are read one after
        // another faster than the hardware prefetcher brings them: every
        // other block asks for the later row's lines under its columns
        // (16 columns span at most 96 bytes below a twofold reduction), up
        // to the row's last pair, which that pass reads.
        const int32_t lastPair = n > 0 ? LoadInt32(columnOffsets + n - 1) : 0;
#endif
        for (; j + 8 <= wide; j += 8) {
#if !ZELK_HAS_AVX2
            if (aheadRow != nullptr && (j & 8) == 0) {
                PrefetchUnder(aheadRow, LoadInt32(columnOffsets + j), lastPair);
            }
#endif
            HorizontalBlock8(row, columnOffsets + j, channelWeights + 3 * static_cast<size_t>(j),
                             out + 3 * static_cast<size_t>(j));
        }
        // The wide columns left over: one more block ending at the last of
        // them, over some columns this call has just done (the same values
        // again), rather than column by column.
        if (j < wide && wide >= 8) {
            const uint32_t last = wide - 8;
            HorizontalBlock8(row, columnOffsets + last,
                             channelWeights + 3 * static_cast<size_t>(last),
                             out + 3 * static_cast<size_t>(last));
            j = wide;
        }
    }
    for (; j < n; ++j) {
        const uint8_t* p = row + LoadInt32(columnOffsets + j);
        const uint32_t w0 = static_cast<uint16_t>(weightPairs[2 * static_cast<size_t>(j)]);
        const uint32_t w1 = static_cast<uint16_t>(weightPairs[2 * static_cast<size_t>(j) + 1]);
        for (int k = 0; k < 3; ++k) {
            out[3 * static_cast<size_t>(j) + k] =
                static_cast<int16_t>((p[k] * w0 + p[3 + k] * w1 + 128) >> 8);
        }
    }
}

void LinearVerticalPass(uint8_t* dst, uint32_t count, int16_t weight, const int16_t* upper,
                        const int16_t* lower, const uint8_t* ahead) {
    const int32_t e = weight;
    if (e == kLinearWeightOne / 2) {
        VerticalRow<true>(dst, count, e, upper, lower, ahead);
    } else if (e < kLinearWeightOne / 2) {
        VerticalRow<false>(dst, count, e, upper, lower, ahead);
    } else {
        VerticalRow<false>(dst, count, kLinearWeightOne - e, lower, upper, ahead);
    }
}

#if ZELK_LINEAR_CHAIN_TIER
namespace {

// The blend of BlendFactor, eight values.
static inline __m128i ChainVertical(__m128i base, __m128i d, __m128i k) {
    return _mm_mulhrs_epi16(_mm_add_epi16(base, _mm_mulhi_epi16(d, k)), _mm_set1_epi16(512));
}

static inline void Store24(uint8_t* out, const __m128i* v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v[0], v[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v[2], v[2]));
}

// The first row's base is the upper row (a chain's first row weighs it at
// least as much as the middle one); the second row's is fixed for the sweep
// (kSecondLower: the lower row), so the block loop has no choice to make.
template <bool kSecondLower>
static void ChainBlocks(const LinearChainRows& rows, uint32_t blocks, const int32_t* columnOffsets,
                        const int16_t* channelWeights) {
    const __m128i k1 = _mm_set1_epi16(BlendFactor(rows.firstWeight));
    const __m128i k2 = _mm_set1_epi16(BlendFactor(rows.secondWeight));
    const bool ahead = rows.ahead[0] != nullptr;
    const int32_t lastPair = LoadInt32(columnOffsets + 8 * static_cast<size_t>(blocks) - 1);
    for (uint32_t b = 0; b < blocks; ++b) {
        const int32_t* o = columnOffsets + 8 * static_cast<size_t>(b);
        const int16_t* e = channelWeights + 24 * static_cast<size_t>(b);
        // As the horizontal pass does: every other block asks for two
        // lines of each later row under its columns.
        if (ahead && (b & 1) == 0) {
            for (int r = 0; r < 3; ++r) PrefetchUnder(rows.ahead[r], LoadInt32(o), lastPair);
        }
        // Each row's pairs loaded once for its three value groups.
        const Block8Pairs t = LoadBlock8Pairs(rows.upper, o);
        const Block8Pairs m = LoadBlock8Pairs(rows.middle, o);
        const Block8Pairs l = LoadBlock8Pairs(rows.lower, o);
        __m128i first[3];
        __m128i second[3];
        for (int g = 0; g < 3; ++g) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 8 * g));
            const __m128i tv = Block8Values(t, g, w);
            const __m128i mv = Block8Values(m, g, w);
            const __m128i lv = Block8Values(l, g, w);
            if (rows.lowerValues != nullptr) {
                _mm_store_si128(
                    reinterpret_cast<__m128i*>(rows.lowerValues + 24 * static_cast<size_t>(b) + 8 * g),
                    lv);
            }
            first[g] = ChainVertical(tv, _mm_sub_epi16(tv, mv), k1);
            second[g] = ChainVertical(kSecondLower ? lv : mv, _mm_sub_epi16(mv, lv), k2);
        }
        Store24(rows.first + 24 * static_cast<size_t>(b), first);
        Store24(rows.second + 24 * static_cast<size_t>(b), second);
    }
}

}  // namespace

void LinearChainBlocksC3(const LinearChainRows* rows, uint32_t blocks,
                         const int32_t* columnOffsets, const int16_t* channelWeights) {
    if (BlendFromLower(rows->secondWeight)) {
        ChainBlocks<true>(*rows, blocks, columnOffsets, channelWeights);
    } else {
        ChainBlocks<false>(*rows, blocks, columnOffsets, channelWeights);
    }
}
#endif

namespace {

// Where loads A and B of each group of eight values start, in source bytes
// from the block's first pair.
static const int kHalvingLoadA[3] = {0, 14, 31};
static const int kHalvingLoadB[3] = {1, 18, 32};

// Byte pairs (a, b) of eight values of a twofold reduction, from a load at
// the first value's pixel (A) and one whose byte 12 is the last pair's a (B).
static inline __m128i HalvingShuffle(int i) {
    switch (i) {
        case 0:
            return _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, Z, Z);  // A at 0
        case 1:
            return _mm_setr_epi8(0, 3, 4, 7, 5, 8, 6, 9, 10, 13, 11, 14, 12, 15, Z, Z);  // A at 14
        case 2:
            return _mm_setr_epi8(0, 3, 1, 4, 5, 8, 6, 9, 7, 10, 11, 14, 12, 15, Z, Z);  // A at 31
        default:
            return _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 12, 15);  // B
    }
}

static inline __m128i LoadBytes(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sum of the two pixels of each value's pair, eight values, one row.
static inline __m128i PairSums(const uint8_t* row, int group) {
    const __m128i pairs =
        _mm_or_si128(_mm_shuffle_epi8(LoadBytes(row + kHalvingLoadA[group]), HalvingShuffle(group)),
                     _mm_shuffle_epi8(LoadBytes(row + kHalvingLoadB[group]), HalvingShuffle(3)));
    return _mm_maddubs_epi16(pairs, _mm_set1_epi8(1));
}

static inline __m128i HalvedValues(const uint8_t* upper, const uint8_t* lower, int group) {
    const __m128i sums = _mm_add_epi16(PairSums(upper, group), PairSums(lower, group));
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(2)), 2);
}

#if !ZELK_HAS_AVX2
// HalvedValues with (s + 2) >> 2 as pmulhrsw(s, 8192) = (8192 s + 2^14) >> 15:
// one multiply for the addition and the shift.
static inline __m128i HalvedValuesByMultiply(const uint8_t* upper, const uint8_t* lower, int group) {
    const __m128i sums = _mm_add_epi16(PairSums(upper, group), PairSums(lower, group));
    return _mm_mulhrs_epi16(sums, _mm_set1_epi16(8192));
}
#endif

#if ZELK_HAS_AVX2
static inline __m256i LoadBytes2(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadBytes(low)), LoadBytes(high), 1);
}

// Each byte k of the result is (u[k] + u[k + 3] + l[k] + l[k + 3] + 2) >> 2
// from byte averages, with no widening. With p = avg(u[k], u[k + 3]) and
// q = avg(l[k], l[k + 3]) (pavgb rounds up), the four bytes sum to
// 2 (p + q) - e, e the number of odd pair sums; avg(p, q) =
// (2 (p + q) + 2) >> 2 exactly, and subtracting e of 1 or 2 changes that
// only when p + q is odd: then avg(p, q) is one too high.
static inline __m256i QuarterBytes(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i p = _mm256_avg_epu8(a, b);
    const __m256i q = _mm256_avg_epu8(c, d);
    const __m256i oddSums = _mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
    const __m256i high = _mm256_and_si256(_mm256_and_si256(oddSums, _mm256_xor_si256(p, q)),
                                          _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(p, q), high);
}

// lddqu, which the compiler keeps as one load rather than folding it again
// into each instruction that uses the bytes.
static inline __m256i Load32(const uint8_t* p) {
    return _mm256_lddqu_si256(reinterpret_cast<const __m256i*>(p));
}

static inline __m256i QuarterBytesAt(const uint8_t* upper, const uint8_t* lower) {
    return QuarterBytes(Load32(upper), Load32(upper + 3), Load32(lower), Load32(lower + 3));
}

// The 32 bytes 3 on from a window, zeros past its end: for the last window
// of a row, whose next 3 bytes may lie past the source.
static inline __m256i ThreeOn(__m256i a) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, a, 0x81), a, 3);
}

// Of 96 source bytes (sixteen pixel pairs), byte k holds a value when k % 6
// < 3, the left pixel of its pair. Per 16-byte lane: the shuffle that packs
// its values to the front, and the first value's place among the 48.
struct QuarterLanes {
    uint8_t shuffle[6][16];
    int first[6];
};

constexpr QuarterLanes MakeQuarterLanes() {
    QuarterLanes lanes{};
    int value = 0;
    for (int lane = 0; lane < 6; ++lane) {
        lanes.first[lane] = value;
        int t = 0;
        for (int k = 0; k < 16; ++k) {
            if ((16 * lane + k) % 6 < 3) lanes.shuffle[lane][t++] = static_cast<uint8_t>(k);
        }
        value += t;
        for (; t < 16; ++t) lanes.shuffle[lane][t] = 0x80;
    }
    return lanes;
}

alignas(32) static constexpr QuarterLanes kQuarterLanes = MakeQuarterLanes();
#endif

}  // namespace

#if ZELK_HAS_AVX2
namespace {

// Column j lies period columns after column j - period, always the same
// number of source bytes further on.
static bool RepeatsEvery(const int32_t* columnOffsets, uint32_t count, uint32_t period) {
    const int64_t shift = static_cast<int64_t>(LoadInt32(columnOffsets + period)) -
                          LoadInt32(columnOffsets);
    for (uint32_t j = period; j < count; ++j) {
        if (static_cast<int64_t>(LoadInt32(columnOffsets + j)) -
                LoadInt32(columnOffsets + j - period) !=
            shift) {
            return false;
        }
    }
    return true;
}

// Windows and shuffles of the first block, relative to its first pair;
// false when some run of eight values spans more than 16 source bytes.
// Returns the farthest window end in *reach.
static bool PlanBlockLanes(const int32_t* columnOffsets, LinearWindowPlan* plan, int64_t* reach) {
    const int64_t first = LoadInt32(columnOffsets);
    const uint32_t lanes = 3 * plan->blockColumns / 8;
    *reach = 0;
    for (uint32_t lane = 0; lane < lanes; ++lane) {
        int64_t a[8];
        int64_t low = INT64_MAX;
        int64_t high = INT64_MIN;
        for (uint32_t t = 0; t < 8; ++t) {
            const uint32_t value = 8 * lane + t;
            a[t] = LoadInt32(columnOffsets + value / 3) - first + value % 3;
            low = a[t] < low ? a[t] : low;
            high = a[t] + 3 > high ? a[t] + 3 : high;
        }
        if (low < 0 || high - low > 15) return false;
        plan->laneOffsets[lane] = static_cast<int32_t>(low);
        for (uint32_t t = 0; t < 8; ++t) {
            plan->masks[lane][2 * t] = static_cast<uint8_t>(a[t] - low);
            plan->masks[lane][2 * t + 1] = static_cast<uint8_t>(a[t] + 3 - low);
        }
        *reach = low + 16 > *reach ? low + 16 : *reach;
    }
    return true;
}

// pmulhrsw(64 * d, 2e) = pmulhrsw(128 * d, e), one addition less per
// sixteen values; 2e fits 16 bits only below 16384.
static void DoubleWeights(int16_t* channelWeights, size_t count, LinearWindowPlan* plan) {
    for (size_t m = 0; m < count; ++m) {
        if (channelWeights[m] >= kLinearWeightOne) return;
    }
    for (size_t m = 0; m < count; ++m) {
        channelWeights[m] = static_cast<int16_t>(2 * channelWeights[m]);
    }
    plan->doubled = 1;
}

// 64 * a + pmulhrsw(64 * d, 2e): HorizontalValues256 with doubled weights.
static inline __m256i HorizontalValuesDoubled256(__m256i pairs, __m256i twiceE) {
    const __m256i scaled = _mm256_maddubs_epi16(pairs, _mm256_set1_epi16(0x0040));
    const __m256i delta = _mm256_maddubs_epi16(pairs, _mm256_set1_epi16(0x40C0));
    return _mm256_add_epi16(scaled, _mm256_mulhrs_epi16(delta, twiceE));
}

// A plan's shuffle masks and window offsets, kRegisters of each, loaded once
// so a block loop keeps them in registers, and the bytes from one block's
// first pair to the next one's (the plan only takes columns that repeat so).
template <uint32_t kRegisters>
struct WindowRegisters {
    __m256i masks[kRegisters];
    int32_t low[kRegisters];
    int32_t high[kRegisters];
    int64_t shift;
};

template <uint32_t kRegisters>
static inline WindowRegisters<kRegisters> LoadWindowRegisters(const int32_t* columnOffsets,
                                                              const LinearWindowPlan* plan) {
    WindowRegisters<kRegisters> w;
    w.shift = plan->blocks > 1
                  ? static_cast<int64_t>(LoadInt32(columnOffsets + plan->blockColumns)) -
                        LoadInt32(columnOffsets)
                  : 0;
    for (uint32_t r = 0; r < kRegisters; ++r) {
        w.masks[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan->masks[2 * r]));
        w.low[r] = plan->laneOffsets[2 * r];
        w.high[r] = plan->laneOffsets[2 * r + 1];
    }
    return w;
}

// The horizontal values of window register r of the block whose first pair
// is at base, against its channel weights w.
template <bool kDoubled, uint32_t kRegisters>
static inline __m256i WindowValues(const uint8_t* base, const WindowRegisters<kRegisters>& windows,
                                   uint32_t r, __m256i w) {
    const __m256i pairs = _mm256_shuffle_epi8(
        LoadBytes2(base + windows.low[r], base + windows.high[r]), windows.masks[r]);
    return kDoubled ? HorizontalValuesDoubled256(pairs, w) : HorizontalValues256(pairs, w);
}

// The plan's blocks with its register count fixed at compile time: the
// shuffle masks and window offsets stay in registers, and each block's first
// pair lies the same number of bytes after the previous one's (the plan
// only takes columns that repeat so), so the loop reads nothing per block
// but its windows and weights.
template <uint32_t kRegisters, bool kDoubled>
static void WindowBlocksFixed(const uint8_t* row, const int32_t* columnOffsets,
                              const LinearWindowPlan* plan, const int16_t* channelWeights,
                              int16_t* out) {
    const uint32_t blocks = plan->blocks;
    const WindowRegisters<kRegisters> windows =
        LoadWindowRegisters<kRegisters>(columnOffsets, plan);
    const uint8_t* base = row + LoadInt32(columnOffsets);
    const __m256i* e = reinterpret_cast<const __m256i*>(channelWeights);
    __m256i* o = reinterpret_cast<__m256i*>(out);
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t r = 0; r < kRegisters; ++r) {
            _mm256_storeu_si256(
                o + r, WindowValues<kDoubled>(base, windows, r, _mm256_loadu_si256(e + r)));
        }
        base = OffsetBy(base, windows.shift);
        e += kRegisters;
        o += kRegisters;
    }
}

template <bool kDoubled>
static void WindowBlocks(const uint8_t* row, const int32_t* columnOffsets,
                         const LinearWindowPlan* plan, const int16_t* channelWeights,
                         int16_t* out) {
    switch (plan->blockColumns) {
        case 16:
            WindowBlocksFixed<3, kDoubled>(row, columnOffsets, plan, channelWeights, out);
            break;
        case 32:
            WindowBlocksFixed<6, kDoubled>(row, columnOffsets, plan, channelWeights, out);
            break;
        case 48:
            WindowBlocksFixed<9, kDoubled>(row, columnOffsets, plan, channelWeights, out);
            break;
        default:
            WindowBlocksFixed<12, kDoubled>(row, columnOffsets, plan, channelWeights, out);
            break;
    }
}

// A group row's BlendFactor and base.
struct FusedRowWeight {
    __m256i k;
    bool lowerBase;  // the lower row is the base
};

static inline FusedRowWeight FusedWeight(int32_t e) {
    return {_mm256_set1_epi16(BlendFactor(e)), BlendFromLower(e)};
}

// The blend of BlendFactor, sixteen values.
static inline __m256i FusedVertical(__m256i base, __m256i d, __m256i k) {
    return _mm256_mulhrs_epi16(_mm256_add_epi16(base, _mm256_mulhi_epi16(d, k)),
                               _mm256_set1_epi16(512));
}

static inline void StoreFused48(uint8_t* out, __m256i v0, __m256i v1, __m256i v2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8));
    const __m256i last = _mm256_permute4x64_epi64(_mm256_packus_epi16(v2, v2), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_castsi256_si128(last));
}

// Which row is the base of a chain's two destination rows, fixed for the
// whole sweep: bit 0 set when the first row's is the lower row, bit 1 when
// the second row's is the third row. With the choice made per row at run
// time, the chained sweep took 6-8% longer.
constexpr int kNoChain = -1;

static inline int ChainBases(const LinearFusedRows* rows) {
    return (BlendFromLower(rows->weight[0]) ? 1 : 0) | (BlendFromLower(rows->nextWeight) ? 2 : 0);
}

// kSub runs of sixteen columns per block; masks, window offsets and the
// block-to-block shift held as in WindowBlocksFixed. A chain (kChain, its
// bases as above) takes the third row and its destination row too.
template <uint32_t kSub, bool kDoubled, bool kKeepLower, int kChain>
static void FusedWindowBlocks(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                              const int16_t* channelWeights, const LinearFusedRows* rows) {
    constexpr bool kChained = kChain != kNoChain;
    constexpr bool kFirstLower = kChained && (kChain & 1) != 0;
    constexpr bool kSecondLower = kChained && (kChain & 2) != 0;
    constexpr uint32_t kRegisters = 3 * kSub;
    FusedRowWeight weights[kLinearFusedRowsMax];
    const uint32_t count = kChained ? 1 : rows->count;
    for (uint32_t q = 0; q < count; ++q) weights[q] = FusedWeight(rows->weight[q]);
    const __m256i nextK = FusedWeight(kChained ? rows->nextWeight : 0).k;
    const uint32_t blocks = plan->blocks;
    const WindowRegisters<kRegisters> windows =
        LoadWindowRegisters<kRegisters>(columnOffsets, plan);
    const uint8_t* upperBase = rows->upperRow + LoadInt32(columnOffsets);
    const uint8_t* lowerBase = rows->lowerRow + LoadInt32(columnOffsets);
    const uint8_t* nextBase = kChained ? rows->nextRow + LoadInt32(columnOffsets) : nullptr;
    const __m256i* e = reinterpret_cast<const __m256i*>(channelWeights);
    size_t values = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t s = 0; s < kSub; ++s) {
            __m256i t[3];
            __m256i l[3];
            __m256i d[3];
            __m256i n[3];
            __m256i dn[3];
            for (uint32_t m = 0; m < 3; ++m) {
                const uint32_t r = 3 * s + m;
                const __m256i w = _mm256_loadu_si256(e + r);
                l[m] = WindowValues<kDoubled>(lowerBase, windows, r, w);
                t[m] = WindowValues<kDoubled>(upperBase, windows, r, w);
                d[m] = _mm256_sub_epi16(t[m], l[m]);
                if (kChained) {
                    n[m] = WindowValues<kDoubled>(nextBase, windows, r, w);
                    dn[m] = _mm256_sub_epi16(l[m], n[m]);
                }
                if (kKeepLower) {
                    _mm256_storeu_si256(
                        reinterpret_cast<__m256i*>(rows->lowerValues + values + 16 * m),
                        kChained ? n[m] : l[m]);
                }
            }
            if (kChained) {
                const __m256i k = weights[0].k;
                StoreFused48(rows->dst[0] + values,
                             FusedVertical(kFirstLower ? l[0] : t[0], d[0], k),
                             FusedVertical(kFirstLower ? l[1] : t[1], d[1], k),
                             FusedVertical(kFirstLower ? l[2] : t[2], d[2], k));
                StoreFused48(rows->nextDst + values,
                             FusedVertical(kSecondLower ? n[0] : l[0], dn[0], nextK),
                             FusedVertical(kSecondLower ? n[1] : l[1], dn[1], nextK),
                             FusedVertical(kSecondLower ? n[2] : l[2], dn[2], nextK));
            } else {
                for (uint32_t q = 0; q < count; ++q) {
                    const FusedRowWeight& w = weights[q];
                    StoreFused48(rows->dst[q] + values,
                                 FusedVertical(w.lowerBase ? l[0] : t[0], d[0], w.k),
                                 FusedVertical(w.lowerBase ? l[1] : t[1], d[1], w.k),
                                 FusedVertical(w.lowerBase ? l[2] : t[2], d[2], w.k));
                }
            }
            values += 48;
        }
        upperBase = OffsetBy(upperBase, windows.shift);
        lowerBase = OffsetBy(lowerBase, windows.shift);
        if (kChained) nextBase = OffsetBy(nextBase, windows.shift);
        e += kRegisters;
    }
}

template <uint32_t kSub, bool kKeepLower>
static void ChainedWindowBlocks(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                                const int16_t* channelWeights, const LinearFusedRows* rows) {
    switch (ChainBases(rows)) {
        case 0:
            FusedWindowBlocks<kSub, true, kKeepLower, 0>(columnOffsets, plan, channelWeights, rows);
            break;
        case 1:
            FusedWindowBlocks<kSub, true, kKeepLower, 1>(columnOffsets, plan, channelWeights, rows);
            break;
        case 2:
            FusedWindowBlocks<kSub, true, kKeepLower, 2>(columnOffsets, plan, channelWeights, rows);
            break;
        default:
            FusedWindowBlocks<kSub, true, kKeepLower, 3>(columnOffsets, plan, channelWeights, rows);
            break;
    }
}

// Chains come only with doubled weights (see LinearFusedRows).
template <uint32_t kSub, bool kDoubled>
static void FusedWindowsSized(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                              const int16_t* channelWeights, const LinearFusedRows* rows) {
    if (kDoubled && rows->nextRow != nullptr) {
        if (rows->lowerValues != nullptr) {
            ChainedWindowBlocks<kSub, true>(columnOffsets, plan, channelWeights, rows);
        } else {
            ChainedWindowBlocks<kSub, false>(columnOffsets, plan, channelWeights, rows);
        }
    } else if (rows->lowerValues != nullptr) {
        FusedWindowBlocks<kSub, kDoubled, true, kNoChain>(columnOffsets, plan, channelWeights,
                                                          rows);
    } else {
        FusedWindowBlocks<kSub, kDoubled, false, kNoChain>(columnOffsets, plan, channelWeights,
                                                           rows);
    }
}

template <bool kDoubled>
static void FusedWindowsFor(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                            const int16_t* channelWeights, const LinearFusedRows* rows) {
    switch (plan->blockColumns) {
        case 16:
            FusedWindowsSized<1, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
        case 32:
            FusedWindowsSized<2, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
        case 48:
            FusedWindowsSized<3, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
        default:
            FusedWindowsSized<4, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
    }
}

}  // namespace

void LinearFusedWindowsC3(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                          const int16_t* channelWeights, const LinearFusedRows* rows) {
    if (plan->doubled == 1) {
        FusedWindowsFor<true>(columnOffsets, plan, channelWeights, rows);
    } else {
        FusedWindowsFor<false>(columnOffsets, plan, channelWeights, rows);
    }
}

void PlanLinearWindows(const int32_t* columnOffsets, uint32_t n, int64_t rowBytes,
                       int16_t* channelWeights, LinearWindowPlan* plan) {
    plan->blockColumns = 0;
    plan->blocks = 0;
    plan->doubled = 0;
    for (uint32_t period = 16; period <= 8 * kLinearWindowLanesMax / 3; period += 16) {
        if (n < period) return;
        const uint32_t whole = n / period;
        if (!RepeatsEvery(columnOffsets, whole * period, period)) continue;
        plan->blockColumns = period;
        int64_t reach = 0;
        if (!PlanBlockLanes(columnOffsets, plan, &reach)) return;
        uint32_t blocks = 0;
        while (blocks < whole &&
               LoadInt32(columnOffsets + blocks * static_cast<size_t>(period)) + reach <= rowBytes) {
            ++blocks;
        }
        plan->blocks = blocks;
        if (blocks > 0) DoubleWeights(channelWeights, 3 * static_cast<size_t>(blocks) * period, plan);
        return;
    }
}

void LinearHorizontalWindowsC3(const uint8_t* row, const int32_t* columnOffsets,
                               const LinearWindowPlan* plan, const int16_t* channelWeights,
                               int16_t* out) {
    if (plan->doubled == 1) {
        WindowBlocks<true>(row, columnOffsets, plan, channelWeights, out);
    } else {
        WindowBlocks<false>(row, columnOffsets, plan, channelWeights, out);
    }
}
#endif

namespace {

#if ZELK_HAS_AVX2
// The values of source byte positions 32m to 32m + 31 of a block, lanes 2m
// and 2m + 1, each stored in place; the bytes after them are overwritten by
// the next lane's store.
static inline void QuarterWindow(uint8_t* out, const uint8_t* u, const uint8_t* l, int m) {
    const __m256i mask =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kQuarterLanes.shuffle[2 * m]));
    const __m256i v = _mm256_shuffle_epi8(QuarterBytesAt(u + 32 * m, l + 32 * m), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kQuarterLanes.first[2 * m]),
                     _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kQuarterLanes.first[2 * m + 1]),
                     _mm256_extracti128_si256(v, 1));
}

// Sixteen pixels from 96 source bytes of each row, 32 byte positions at a
// time. The last store ends 57 bytes on.
static inline void QuarterBlock(uint8_t* out, const uint8_t* u, const uint8_t* l) {
    for (int m = 0; m < 3; ++m) QuarterWindow(out, u, l, m);
}

// The same sixteen pixels reading and writing only their own bytes: the last
// window's shifted bytes come from registers, and the last two lanes go out
// as eight bytes each, lane 5 from one byte early (lane 4's store then puts
// that byte right).
static inline void QuarterLastBlock(uint8_t* out, const uint8_t* u, const uint8_t* l) {
    for (int m = 0; m < 2; ++m) QuarterWindow(out, u, l, m);
    const __m256i a = Load32(u + 64);
    const __m256i c = Load32(l + 64);
    const __m256i v = QuarterBytes(a, ThreeOn(a), c, ThreeOn(c));
    const __m128i lane4 =
        _mm_shuffle_epi8(_mm256_castsi256_si128(v),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(kQuarterLanes.shuffle[4])));
    const __m128i lane5 =
        _mm_shuffle_epi8(_mm256_extracti128_si256(v, 1),
                         _mm_setr_epi8(0, 0, 4, 5, 6, 10, 11, 12, Z, Z, Z, Z, Z, Z, Z, Z));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 40), lane5);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 33), lane4);
}

#else
// Sixteen pixels from 96 source bytes of each row: six value groups packed
// pairwise into three whole 16-byte stores.
static inline void HalvedBlock(uint8_t* out, const uint8_t* u, const uint8_t* l) {
    const __m128i v0 = HalvedValuesByMultiply(u, l, 0);
    const __m128i v1 = HalvedValuesByMultiply(u, l, 1);
    const __m128i v2 = HalvedValuesByMultiply(u, l, 2);
    const __m128i v3 = HalvedValuesByMultiply(u + 48, l + 48, 0);
    const __m128i v4 = HalvedValuesByMultiply(u + 48, l + 48, 1);
    const __m128i v5 = HalvedValuesByMultiply(u + 48, l + 48, 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v0, v1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v2, v3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_packus_epi16(v4, v5));
}
#endif

// The next pair of rows asked for in the order memory holds them: the
// first half of a pair's blocks ask for the upper row, the second half for
// the lower, each block three lines, twice the 96 bytes it reads of each
// row, so no line is asked for twice. Asking for both rows side by side,
// two lines of each per block (every third line twice, while the first
// request was still out), made cold 320x240 to 680x480 frames take 25-35%
// longer. Every request is held within the rows' bytes (last the final
// one).
struct NextPair {
    const uint8_t* upper;
    const uint8_t* lower;
    size_t last;
    uint32_t half;  // the first block that asks for the lower row
};

static inline NextPair NextPairOf(const uint8_t* nextUpper, const uint8_t* nextLower, uint32_t n) {
    const uint32_t blocks = n / 16;
    return {nextUpper, nextLower, 6 * static_cast<size_t>(n) - 1, (blocks + 1) / 2};
}

static inline void PrefetchNextPair(const NextPair& next, uint32_t block) {
    const bool upper = block < next.half;
    const uint8_t* row = upper ? next.upper : next.lower;
    const size_t start = 192 * static_cast<size_t>(upper ? block : block - next.half);
    for (size_t at = start; at < start + 192; at += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(row + (at < next.last ? at : next.last)),
                     _MM_HINT_T0);
    }
}

#if ZELK_HAS_AVX2
// The blocks of sixteen pixels of a row pair, and with kAhead the next
// pair's lines asked for as they go; returns the pixels done. The last
// block takes 16 to 18 remaining pixels.
template <bool kAhead>
static uint32_t QuarterBlocks(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower,
                              const uint8_t* nextUpper, const uint8_t* nextLower) {
    const NextPair next = NextPairOf(nextUpper, nextLower, n);
    uint32_t j = 0;
    for (; j + 19 <= n; j += 16) {
        const size_t at = 6 * static_cast<size_t>(j);
        if (kAhead) PrefetchNextPair(next, j / 16);
        QuarterBlock(dst + 3 * static_cast<size_t>(j), upper + at, lower + at);
    }
    if (j + 16 <= n) {
        const size_t at = 6 * static_cast<size_t>(j);
        if (kAhead) PrefetchNextPair(next, j / 16);
        QuarterLastBlock(dst + 3 * static_cast<size_t>(j), upper + at, lower + at);
        j += 16;
    }
    return j;
}
#else
// The blocks of sixteen pixels of a row pair, and with kAhead the next
// pair's lines asked for as they go; returns the pixels done. The pointers
// are stepped rather than recomputed from j.
template <bool kAhead>
static uint32_t HalvedBlocks(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower,
                             const uint8_t* nextUpper, const uint8_t* nextLower) {
    const NextPair next = NextPairOf(nextUpper, nextLower, n);
    const uint8_t* u = upper;
    const uint8_t* l = lower;
    uint8_t* out = dst;
    uint32_t j = 0;
    for (; j + 16 <= n; j += 16) {
        if (kAhead) PrefetchNextPair(next, j / 16);
        HalvedBlock(out, u, l);
        u += 96;
        l += 96;
        out += 48;
    }
    return j;
}
#endif

// The pixels from j on, fewer than sixteen.
static void ReduceTwofoldTail(uint8_t* dst, uint32_t n, uint32_t j, const uint8_t* upper,
                              const uint8_t* lower) {
    // Eight pixels from 48 source bytes of each row.
    for (; j + 8 <= n; j += 8) {
        const uint8_t* u = upper + 6 * static_cast<size_t>(j);
        const uint8_t* l = lower + 6 * static_cast<size_t>(j);
        uint8_t* out = dst + 3 * static_cast<size_t>(j);
        const __m128i v0 = HalvedValues(u, l, 0);
        const __m128i v1 = HalvedValues(u, l, 1);
        const __m128i v2 = HalvedValues(u, l, 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v0, v1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v2, v2));
    }
    for (; j < n; ++j) {
        const uint8_t* u = upper + 6 * static_cast<size_t>(j);
        const uint8_t* l = lower + 6 * static_cast<size_t>(j);
        for (int k = 0; k < 3; ++k) {
            dst[3 * static_cast<size_t>(j) + k] =
                static_cast<uint8_t>((u[k] + u[3 + k] + l[k] + l[3 + k] + 2) >> 2);
        }
    }
}

// A row pair, with kAhead the next pair's lines asked for on the way.
template <bool kAhead>
static void ReduceRowPair(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower,
                          const uint8_t* nextUpper, const uint8_t* nextLower) {
#if ZELK_HAS_AVX2
    const uint32_t j = QuarterBlocks<kAhead>(dst, n, upper, lower, nextUpper, nextLower);
#else
    const uint32_t j = HalvedBlocks<kAhead>(dst, n, upper, lower, nextUpper, nextLower);
#endif
    ReduceTwofoldTail(dst, n, j, upper, lower);
}

}  // namespace

void LinearReduceTwofoldC3(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower) {
    ReduceRowPair<false>(dst, n, upper, lower, nullptr, nullptr);
}

void LinearReduceTwofoldAheadC3(uint8_t* dst, uint32_t n, const uint8_t* upper,
                                const uint8_t* lower, const uint8_t* nextUpper,
                                const uint8_t* nextLower) {
    ReduceRowPair<true>(dst, n, upper, lower, nextUpper, nextLower);
}

#undef Z

}  // namespace ZELK_TIER
}  // namespace zelk
