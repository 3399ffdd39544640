// The index tables of a nearest-neighbour record. Entry i of an axis with
// source length s and destination length d is the source position under
// the centre of destination position i:
//
//     index = trunc((i + 0.5) * (s / d) - 1e-10)
//
// The small term pulls a centre that lies exactly on the boundary between
// two source positions onto the lower one while it is more than half a unit
// in the last place of the centre: for whole-number centres up to and
// including 2^20. Above 2^20 it vanishes in the rounding, and such a centre
// takes the upper position.
//
// Tiers 0 to 5 round the product and the difference separately and so build
// identical tables whatever the blocking; tier 6 fuses the two into one
// rounding, which on source axes longer than 2^18 can move single entries
// that lie within a few units in the last place of a boundary.
#include "common/tier_unit.h"

#include "resize/resize_region.h"

#if ZELK_HAS_SSE2
#include <immintrin.h>
#endif

namespace zelk {
namespace ZELK_TIER {

namespace {

constexpr double kBoundaryBias = 1e-10;

// The full lengths' quotient rounded to double (the same value as the
// reduced lengths' one).
double AxisRatio(uint32_t srcLength, uint32_t dstLength) {
    return StoredDouble(double(srcLength) / double(dstLength));
}

inline int32_t IndexAt(int32_t i, double ratio) {
    const double centre = double(i) + 0.5;
#if ZELK_HAS_AVX2
    return _mm_cvttsd_si32(
        _mm_fmsub_sd(_mm_set_sd(centre), _mm_set_sd(ratio), _mm_set_sd(kBoundaryBias)));
#else
    return static_cast<int32_t>(centre * ratio - kBoundaryBias);
#endif
}

// The vector tiers but the MOVBE one fill whole blocks from an aligned entry on.
#if ZELK_HAS_SSE2 && !ZELK_MOVBE_TIER
// Entries in front of the first boundary-aligned entry, at most count.
inline int32_t EntriesBeforeBoundary(const int32_t* table, uintptr_t boundary, int32_t count) {
    const uintptr_t misalignment = (0u - reinterpret_cast<uintptr_t>(table)) & (boundary - 1);
    const int32_t entries = static_cast<int32_t>(misalignment / sizeof(int32_t));
    return entries < count ? entries : count;
}

// Fills entries [i, count) from the first aligned entry on, in whole
// blocks; returns the first entry left for the scalar tail.
inline int32_t FillAlignedBlocks(int32_t* table, int32_t i, int32_t count, double ratio) {
#if !ZELK_HAS_AVX
    const __m128d r = _mm_set1_pd(ratio);
    const __m128d bias = _mm_set1_pd(kBoundaryBias);
    const __m128d four = _mm_set1_pd(4.0);
    __m128d low = _mm_set_pd(double(i) + 1.5, double(i) + 0.5);
    __m128d high = _mm_set_pd(double(i) + 3.5, double(i) + 2.5);
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_cvttpd_epi32(_mm_sub_pd(_mm_mul_pd(low, r), bias));
        const __m128i b = _mm_cvttpd_epi32(_mm_sub_pd(_mm_mul_pd(high, r), bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(table + i), _mm_unpacklo_epi64(a, b));
        low = _mm_add_pd(low, four);
        high = _mm_add_pd(high, four);
    }
#elif !ZELK_HAS_AVX2
    const __m256d r = _mm256_set1_pd(ratio);
    const __m256d bias = _mm256_set1_pd(kBoundaryBias);
    const __m256d four = _mm256_set1_pd(4.0);
    __m256d centres = _mm256_set_pd(double(i) + 3.5, double(i) + 2.5, double(i) + 1.5,
                                    double(i) + 0.5);
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(centres, r), bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(table + i), v);
        centres = _mm256_add_pd(centres, four);
    }
#else
    const __m256d r = _mm256_set1_pd(ratio);
    const __m256d bias = _mm256_set1_pd(kBoundaryBias);
    const __m256d eight = _mm256_set1_pd(8.0);
    __m256d low = _mm256_set_pd(double(i) + 3.5, double(i) + 2.5, double(i) + 1.5,
                                double(i) + 0.5);
    __m256d high = _mm256_add_pd(low, _mm256_set1_pd(4.0));
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm256_cvttpd_epi32(_mm256_fmsub_pd(low, r, bias));
        const __m128i b = _mm256_cvttpd_epi32(_mm256_fmsub_pd(high, r, bias));
        _mm256_store_si256(reinterpret_cast<__m256i*>(table + i), _mm256_set_m128i(b, a));
        low = _mm256_add_pd(low, eight);
        high = _mm256_add_pd(high, eight);
    }
#endif
    return i;
}
#endif

// Table of one axis: dstLength entries.
void FillNearestIndexTable(int32_t* table, uint32_t srcLength, uint32_t dstLength) {
    const double ratio = AxisRatio(srcLength, dstLength);
    const int32_t count = static_cast<int32_t>(dstLength);
    int32_t i = 0;
#if ZELK_MOVBE_TIER
    // Scalar, two entries per step.
    for (; i + 2 <= count; i += 2) {
        table[i] = IndexAt(i, ratio);
        table[i + 1] = IndexAt(i + 1, ratio);
    }
#elif ZELK_HAS_SSE2
    const int32_t head = EntriesBeforeBoundary(table, ZELK_HAS_AVX2 ? 32 : 16, count);
    for (; i < head; ++i) table[i] = IndexAt(i, ratio);
    i = FillAlignedBlocks(table, i, count, ratio);
#endif
    for (; i < count; ++i) table[i] = IndexAt(i, ratio);
}

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
