// The horizontal and vertical passes of the fixed-point tiers (SSSE3 to
// AVX2): one source row into a Q6 row buffer, and two row buffers into a
// destination row, with the arithmetic of linear_fixed_common.h. Below
// AVX2 the horizontal pass also takes the eight-column blocks of a twofold
// enlargement with one shuffle per eight values, and both passes prefetch
// the rows that a later pass reads or writes.
#include "common/tier_unit.h"

#include <immintrin.h>

#include "resize/linear_common.h"
#include "resize/linear_fixed_common.h"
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

#if ZELK_HAS_AVX2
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
// Eight columns of a twofold enlargement (linear_twofold_columns.h): all
// their pairs lie within 18 source bytes, so one 16-byte window, or two
// overlapping ones at the first pair and 2 bytes on, hold every pair, and
// one shuffle per eight values gathers them instead of two. The windows
// end before the last column's pair and the 2 bytes after it, which the
// block loop may read.

// The values of eight gathered byte pairs, against their weights e.
static inline void StoreHorizontal(int16_t* out, const int16_t* e, __m128i pairs) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     HorizontalValues(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(e))));
}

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

// (T + Q + 32) >> 6 for eight values, Q = pmulhw(D, 4e), or D >> 1 when
// the weight is one half; the rounding shift as pmulhrsw by 512.
template <bool kHalf>
static inline __m128i VerticalValues(__m128i t, __m128i b, __m128i fourE) {
    const __m128i d = _mm_sub_epi16(b, t);
    const __m128i q = kHalf ? _mm_srai_epi16(d, 1) : _mm_mulhi_epi16(d, fourE);
    return _mm_mulhrs_epi16(_mm_add_epi16(t, q), _mm_set1_epi16(512));
}

#if ZELK_HAS_AVX2
// minusFourE is -4e: pmulhw(T - B, -4e) is pmulhw(B - T, 4e) exactly (the
// same product), and with T the first operand of both the subtraction and
// the addition it is loaded once into a register; as B - T the compiler
// folded T into both instead, two loads of it per sixteen values, which
// made the loop bound by its loads.
template <bool kHalf>
static inline __m256i VerticalValues256(const int16_t* upper, const int16_t* lower,
                                        __m256i minusFourE) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower));
    const __m256i q = kHalf ? _mm256_srai_epi16(_mm256_sub_epi16(b, t), 1)
                            : _mm256_mulhi_epi16(_mm256_sub_epi16(t, b), minusFourE);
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
    const __m256i minusFourE256 = _mm256_set1_epi16(static_cast<int16_t>(kHalf ? 0 : -4 * e));
    // Two 32-byte stores per step: the loop control is shared by twice the
    // work, which the front end otherwise spends a fifth of its slots on.
    // Each step asks for the line of the next row under its 64 bytes, as
    // the 128-bit tiers do (a cold destination line is read in before it is
    // overwritten): a cold 1280x720 to 1920x1080 took 9-12% less time, a
    // hot one the same.
    for (; m + 64 <= count; m += 64) {
        if (ahead != nullptr) _mm_prefetch(reinterpret_cast<const char*>(ahead + m), _MM_HINT_T0);
        const __m256i v0 = VerticalValues256<kHalf>(base + m, other + m, minusFourE256);
        const __m256i v1 = VerticalValues256<kHalf>(base + m + 16, other + m + 16, minusFourE256);
        const __m256i v2 = VerticalValues256<kHalf>(base + m + 32, other + m + 32, minusFourE256);
        const __m256i v3 = VerticalValues256<kHalf>(base + m + 48, other + m + 48, minusFourE256);
        // The pack works within 128-bit lanes; the permute restores value order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m + 32),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(v2, v3), 0xD8));
    }
    for (; m + 32 <= count; m += 32) {
        const __m256i low = VerticalValues256<kHalf>(base + m, other + m, minusFourE256);
        const __m256i high = VerticalValues256<kHalf>(base + m + 16, other + m + 16, minusFourE256);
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
        // prefetching the next row's lines overlaps that with this row.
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
    // No prefetches for the later row here: at this tier they cost the hot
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
        // other block prefetches the later row's lines under its columns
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

}  // namespace ZELK_TIER
}  // namespace zelk
