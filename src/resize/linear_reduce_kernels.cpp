// The twofold reduction in both directions of the fixed-point tiers (SSSE3
// to AVX2): every weight is one half, so the horizontal value is
// 32 * (a + b) exactly and the vertical byte (s0 + s1 + 2) >> 2, s0 and s1
// the sums of the two pixels of each row; the rows' pixel pairs then lie
// side by side, so the four bytes of each value are summed straight from
// the source, with no row buffers.
#include "common/tier_unit.h"

#include <immintrin.h>

#include "resize/linear_common.h"
#include "resize/linear_routines.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

// Where loads A and B of each group of eight values start, in source bytes
// from the block's first pair.
static const int kTwofoldLoadA[3] = {0, 14, 31};
static const int kTwofoldLoadB[3] = {1, 18, 32};

// Byte pairs (a, b) of eight values of a twofold reduction, from a load at
// the first value's pixel (A) and one whose byte 12 is the last pair's a (B).
static inline __m128i TwofoldShuffle(int i) {
    constexpr char Z = kZeroByte;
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
        _mm_or_si128(_mm_shuffle_epi8(LoadBytes(row + kTwofoldLoadA[group]), TwofoldShuffle(group)),
                     _mm_shuffle_epi8(LoadBytes(row + kTwofoldLoadB[group]), TwofoldShuffle(3)));
    return _mm_maddubs_epi16(pairs, _mm_set1_epi8(1));
}

static inline __m128i TwofoldValues(const uint8_t* upper, const uint8_t* lower, int group) {
    const __m128i sums = _mm_add_epi16(PairSums(upper, group), PairSums(lower, group));
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(2)), 2);
}

#if !ZELK_HAS_AVX2
// TwofoldValues with (s + 2) >> 2 as pmulhrsw(s, 8192) = (8192 s + 2^14) >> 15:
// one multiply for the addition and the shift.
static inline __m128i TwofoldValuesByMultiply(const uint8_t* upper, const uint8_t* lower,
                                              int group) {
    const __m128i sums = _mm_add_epi16(PairSums(upper, group), PairSums(lower, group));
    return _mm_mulhrs_epi16(sums, _mm_set1_epi16(8192));
}
#endif

#if ZELK_HAS_AVX2
// Each byte k of the result is (u[k] + u[k + 3] + l[k] + l[k + 3] + 2) >> 2
// from byte averages, with no widening. With p = avg(u[k], u[k + 3]) and
// q = avg(l[k], l[k + 3]) (pavgb rounds up), the four bytes sum to
// 2 (p + q) - e, e the number of odd pair sums; avg(p, q) =
// (2 (p + q) + 2) >> 2 exactly, and subtracting e of 1 or 2 changes that
// only when p + q is odd: then avg(p, q) is one too high.
static inline __m256i TwofoldBytes(__m256i a, __m256i b, __m256i c, __m256i d) {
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

static inline __m256i TwofoldBytesAt(const uint8_t* upper, const uint8_t* lower) {
    return TwofoldBytes(Load32(upper), Load32(upper + 3), Load32(lower), Load32(lower + 3));
}

// The 32 bytes 3 on from a window, zeros past its end: for the last window
// of a row, whose next 3 bytes may lie past the source.
static inline __m256i ThreeOn(__m256i a) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, a, 0x81), a, 3);
}

// Of 96 source bytes (sixteen pixel pairs), byte k holds a value when k % 6
// < 3, the left pixel of its pair. Per 16-byte lane: the shuffle that packs
// its values to the front, and the first value's place among the 48.
struct TwofoldLanes {
    uint8_t shuffle[6][16];
    int first[6];
};

constexpr TwofoldLanes MakeTwofoldLanes() {
    TwofoldLanes lanes{};
    int value = 0;
    for (int lane = 0; lane < 6; ++lane) {
        lanes.first[lane] = value;
        int t = 0;
        for (int k = 0; k < 16; ++k) {
            if ((16 * lane + k) % 6 < 3) lanes.shuffle[lane][t++] = static_cast<uint8_t>(k);
        }
        value += t;
        for (; t < 16; ++t) lanes.shuffle[lane][t] = static_cast<uint8_t>(kZeroByte);
    }
    return lanes;
}

alignas(32) static constexpr TwofoldLanes kTwofoldLanes = MakeTwofoldLanes();
#endif

#if ZELK_HAS_AVX2
// The values of source byte positions 32m to 32m + 31 of a block, lanes 2m
// and 2m + 1, each stored in place; the bytes after them are overwritten by
// the next lane's store.
static inline void TwofoldLanePair(uint8_t* out, const uint8_t* u, const uint8_t* l, int m) {
    const __m256i mask =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kTwofoldLanes.shuffle[2 * m]));
    const __m256i v = _mm256_shuffle_epi8(TwofoldBytesAt(u + 32 * m, l + 32 * m), mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kTwofoldLanes.first[2 * m]),
                     _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kTwofoldLanes.first[2 * m + 1]),
                     _mm256_extracti128_si256(v, 1));
}

// Sixteen pixels from 96 source bytes of each row, 32 byte positions at a
// time. The last store ends 57 bytes on.
static inline void TwofoldBlock(uint8_t* out, const uint8_t* u, const uint8_t* l) {
    for (int m = 0; m < 3; ++m) TwofoldLanePair(out, u, l, m);
}

// The same sixteen pixels reading and writing only their own bytes: the last
// window's shifted bytes come from registers, and the last two lanes go out
// as eight bytes each, lane 5 from one byte early (lane 4's store then puts
// that byte right).
static inline void TwofoldLastBlock(uint8_t* out, const uint8_t* u, const uint8_t* l) {
    for (int m = 0; m < 2; ++m) TwofoldLanePair(out, u, l, m);
    const __m256i a = Load32(u + 64);
    const __m256i c = Load32(l + 64);
    const __m256i v = TwofoldBytes(a, ThreeOn(a), c, ThreeOn(c));
    const __m128i lane4 =
        _mm_shuffle_epi8(_mm256_castsi256_si128(v),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(kTwofoldLanes.shuffle[4])));
    constexpr char Z = kZeroByte;
    const __m128i lane5 =
        _mm_shuffle_epi8(_mm256_extracti128_si256(v, 1),
                         _mm_setr_epi8(0, 0, 4, 5, 6, 10, 11, 12, Z, Z, Z, Z, Z, Z, Z, Z));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 40), lane5);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 33), lane4);
}

#else
// Sixteen pixels from 96 source bytes of each row: six value groups packed
// pairwise into three whole 16-byte stores.
static inline void TwofoldBlock(uint8_t* out, const uint8_t* u, const uint8_t* l) {
    const __m128i v0 = TwofoldValuesByMultiply(u, l, 0);
    const __m128i v1 = TwofoldValuesByMultiply(u, l, 1);
    const __m128i v2 = TwofoldValuesByMultiply(u, l, 2);
    const __m128i v3 = TwofoldValuesByMultiply(u + 48, l + 48, 0);
    const __m128i v4 = TwofoldValuesByMultiply(u + 48, l + 48, 1);
    const __m128i v5 = TwofoldValuesByMultiply(u + 48, l + 48, 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v0, v1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v2, v3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_packus_epi16(v4, v5));
}
#endif

// The next pair of rows prefetched in the order memory holds them: the
// first half of a pair's blocks prefetch the upper row, the second half
// the lower, each block three lines, twice the 96 bytes it reads of each
// row, so no line is prefetched twice. Prefetching both rows side by side,
// two lines of each per block (every third line twice, while the first
// prefetch was still out), made cold 320x240 to 680x480 frames take 25-35%
// longer. Every prefetch is held within the rows' bytes (last the final
// one).
struct NextPair {
    const uint8_t* upper;
    const uint8_t* lower;
    size_t last;
    uint32_t half;  // the first block that prefetches the lower row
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
// pair's lines prefetched as they go; returns the pixels done. The last
// block takes 16 to 18 remaining pixels.
template <bool kAhead>
static uint32_t TwofoldBlocks(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower,
                              const uint8_t* nextUpper, const uint8_t* nextLower) {
    const NextPair next = NextPairOf(nextUpper, nextLower, n);
    uint32_t j = 0;
    for (; j + 19 <= n; j += 16) {
        const size_t at = 6 * static_cast<size_t>(j);
        if (kAhead) PrefetchNextPair(next, j / 16);
        TwofoldBlock(dst + 3 * static_cast<size_t>(j), upper + at, lower + at);
    }
    if (j + 16 <= n) {
        const size_t at = 6 * static_cast<size_t>(j);
        if (kAhead) PrefetchNextPair(next, j / 16);
        TwofoldLastBlock(dst + 3 * static_cast<size_t>(j), upper + at, lower + at);
        j += 16;
    }
    return j;
}
#else
// The blocks of sixteen pixels of a row pair, and with kAhead the next
// pair's lines prefetched as they go; returns the pixels done. The pointers
// are stepped rather than recomputed from j.
template <bool kAhead>
static uint32_t TwofoldBlocks(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower,
                              const uint8_t* nextUpper, const uint8_t* nextLower) {
    const NextPair next = NextPairOf(nextUpper, nextLower, n);
    const uint8_t* u = upper;
    const uint8_t* l = lower;
    uint8_t* out = dst;
    uint32_t j = 0;
    for (; j + 16 <= n; j += 16) {
        if (kAhead) PrefetchNextPair(next, j / 16);
        TwofoldBlock(out, u, l);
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
        const __m128i v0 = TwofoldValues(u, l, 0);
        const __m128i v1 = TwofoldValues(u, l, 1);
        const __m128i v2 = TwofoldValues(u, l, 2);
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

// A row pair, with kAhead the next pair's lines prefetched as it goes.
template <bool kAhead>
static void ReduceRowPair(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower,
                          const uint8_t* nextUpper, const uint8_t* nextLower) {
    const uint32_t j = TwofoldBlocks<kAhead>(dst, n, upper, lower, nextUpper, nextLower);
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

}  // namespace ZELK_TIER
}  // namespace zelk
