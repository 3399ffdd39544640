// Twofold enlargement in both directions at the fixed-point tiers (SSSE3 to
// AVX2), in one pass from the source rows.
//
// Destination column 2m + 1 takes source pixels m and m + 1 at e = 4096,
// column 2m takes m - 1 and m at e = 12288; the same holds for rows. With
// those weights the horizontal value (a * (16384 - e) + b * e + 128) >> 8
// is exactly 16 * h, h = 3a + b (e = 4096) or a + 3b (e = 12288), and the
// vertical byte (T * (16384 - e) + B * e + 2^19) >> 20 of two such values
// is exactly (3 * hT + hB + 8) >> 4 (e = 4096) or (hT + 3 * hB + 8) >> 4
// (e = 12288). So pmaddubsw with byte weights (3, 1) or (1, 3) gives h
// straight from the byte pairs, and each pair of source rows gives the two
// destination rows between them with no row buffers. The AVX2 blocks take
// 3h from the same weights tripled and round with a multiply, which there
// measured faster than additions and a shift; at 128 bits it is slower.
//
// Columns run in one of two phases from the interior's first column:
// phase 0 starts at e = 12288 (left pixels at byte offsets 0, 3, 3, 6, 6,
// ...), phase 1 at e = 4096 (0, 0, 3, 3, 6, ...). Every eight columns
// advance 12 source bytes in both, and their pairs lie within 18 bytes, so
// one 16-byte window per eight values holds their byte pairs.
#include "common/tier_unit.h"

#include <immintrin.h>
#include <string.h>

#include "resize/linear_common.h"
#include "resize/linear_routines.h"
#include "resize/linear_twofold_columns.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

// The block kernels go inline into their row loops, phase and rows fixed.
#define ZELK_ENLARGE_INLINE static inline __attribute__((always_inline))

// Bytes an eight-column block reads from its first pair, per phase.
constexpr uint32_t kBlockBytes[2] = {18, 16};

// The byte pairs of each group come from kTwofoldMasks; these are their
// weights.
struct EnlargeMasks {
    int8_t weights[2][3][16];  // (1, 3) for a column at e = 12288, (3, 1) at 4096
    int8_t tripled[2][3][16];  // the same times 3: (3, 9) and (9, 3)
};

constexpr EnlargeMasks MakeEnlargeMasks() {
    EnlargeMasks masks{};
    for (int phase = 0; phase < 2; ++phase) {
        for (int g = 0; g < 3; ++g) {
            for (int t = 0; t < 8; ++t) {
                const int column = (8 * g + t) / 3;
                const bool far = ((column + phase) & 1) == 0;  // e = 12288
                masks.weights[phase][g][2 * t] = far ? 1 : 3;
                masks.weights[phase][g][2 * t + 1] = far ? 3 : 1;
                masks.tripled[phase][g][2 * t] = far ? 3 : 9;
                masks.tripled[phase][g][2 * t + 1] = far ? 9 : 3;
            }
        }
    }
    return masks;
}

alignas(16) constexpr EnlargeMasks kEnlargeMasks = MakeEnlargeMasks();

static inline __m128i Load128(const void* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The eight h values of value group g of the block at `row`.
ZELK_ENLARGE_INLINE __m128i GroupValues(const uint8_t* row, int phase, int g) {
    const __m128i window = Load128(row + kTwofoldWindow[phase][g]);
    const __m128i pairs = _mm_shuffle_epi8(window, Load128(kTwofoldMasks.group[phase][g]));
    return _mm_maddubs_epi16(pairs, Load128(kEnlargeMasks.weights[phase][g]));
}

// (3 * u + l + 8) >> 4 and (u + 3 * l + 8) >> 4 from base = u + l + 8.
static inline __m128i NearUpper(__m128i base, __m128i u) {
    return _mm_srli_epi16(_mm_add_epi16(base, _mm_add_epi16(u, u)), 4);
}

static inline __m128i Base(__m128i u, __m128i l) {
    return _mm_add_epi16(_mm_add_epi16(u, l), _mm_set1_epi16(8));
}

// The 24 bytes of the row near the values `near`, base = u + l + 8.
static inline void StoreNear24(uint8_t* dst, const __m128i* base, const __m128i* near) {
    const __m128i v0 = NearUpper(base[0], near[0]);
    const __m128i v1 = NearUpper(base[1], near[1]);
    const __m128i v2 = NearUpper(base[2], near[2]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v0, v1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm_packus_epi16(v2, v2));
}

template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void Block8(const uint8_t* upper, const uint8_t* lower, uint8_t* nearUpper,
                                uint8_t* nearLower) {
    __m128i u[3], l[3], b[3];
    for (int g = 0; g < 3; ++g) {
        u[g] = GroupValues(upper, phase, g);
        l[g] = GroupValues(lower, phase, g);
        b[g] = Base(u[g], l[g]);
    }
    if (kUpper) StoreNear24(nearUpper, b, u);
    if (kLower) StoreNear24(nearLower, b, l);
}

#if ZELK_HAS_AVX2
static inline __m256i Join(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(low)), Load128(high), 1);
}

// Byte pairs of two value groups: group gl of the window at low, group gh
// of the window at high (each a block's first pair).
ZELK_ENLARGE_INLINE __m256i GroupPairBytes(const uint8_t* low, int gl, const uint8_t* high, int gh,
                                           int phase) {
    const __m256i windows = Join(low + kTwofoldWindow[phase][gl], high + kTwofoldWindow[phase][gh]);
    const __m256i shuffle = Join(kTwofoldMasks.group[phase][gl], kTwofoldMasks.group[phase][gh]);
    return _mm256_shuffle_epi8(windows, shuffle);
}

ZELK_ENLARGE_INLINE __m256i JoinWeights(const int8_t (*weights)[16], int gl, int gh) {
    return Join(reinterpret_cast<const uint8_t*>(weights[gl]),
                reinterpret_cast<const uint8_t*>(weights[gh]));
}

// Sixteen columns' value groups 0-5 as (0, 2), (1, 3), (4, 5): packing the
// first two pairs gives groups 0-3 in order. h[k] and, unless h3 is null,
// 3 h[k] of each.
ZELK_ENLARGE_INLINE void Values16(const uint8_t* row, int phase, __m256i* h, __m256i* h3) {
    const __m256i pairs[3] = {GroupPairBytes(row, 0, row, 2, phase),
                              GroupPairBytes(row, 1, row + 12, 0, phase),
                              GroupPairBytes(row + 12, 1, row + 12, 2, phase)};
    const int groups[3][2] = {{0, 2}, {1, 0}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
        h[k] = _mm256_maddubs_epi16(
            pairs[k], JoinWeights(kEnlargeMasks.weights[phase], groups[k][0], groups[k][1]));
        if (h3 == nullptr) continue;
        h3[k] = _mm256_maddubs_epi16(
            pairs[k], JoinWeights(kEnlargeMasks.tripled[phase], groups[k][0], groups[k][1]));
    }
}

// (x + 8) >> 4 as pmulhrsw(x, 2048) = (2048 x + 2^14) >> 15, exact for x
// up to 4 * 1020: the rounding shift on the multiplier, off the shift unit.
static inline __m256i Sixteenths256(__m256i x) {
    return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(2048));
}

#if defined(__i386__)
// 32-bit code: 3 hu + hl and hu + 3 hl as (hu + hl) + 2 hu and (hu + hl) +
// 2 hl, from hu and hl alone, which spares the tripled weights and their
// registers (eight vector registers hold too few for both).
template <bool kUpper, bool kLower>
static inline void NearValues(__m256i u, __m256i l, __m256i* nearUpper, __m256i* nearLower) {
    const __m256i sum = _mm256_add_epi16(u, l);
    if (kUpper) *nearUpper = Sixteenths256(_mm256_add_epi16(sum, _mm256_add_epi16(u, u)));
    if (kLower) *nearLower = Sixteenths256(_mm256_add_epi16(sum, _mm256_add_epi16(l, l)));
}
#endif

static inline void Store48(uint8_t* dst, __m256i v0, __m256i v1, __m256i v2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(v0, v1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32),
                     _mm_packus_epi16(_mm256_castsi256_si128(v2), _mm256_extracti128_si256(v2, 1)));
}

// Bytes a sixteen-column block reads from its first pair, per phase.
constexpr uint32_t kBlock16Bytes[2] = {12 + 18, 12 + 16};

template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void Block16(const uint8_t* upper, const uint8_t* lower, uint8_t* nearUpper,
                                 uint8_t* nearLower) {
#if defined(__i386__)
    __m256i u[3], l[3], nu[3], nl[3];
    Values16(upper, phase, u, nullptr);
    Values16(lower, phase, l, nullptr);
    for (int k = 0; k < 3; ++k) NearValues<kUpper, kLower>(u[k], l[k], &nu[k], &nl[k]);
    if (kUpper) Store48(nearUpper, nu[0], nu[1], nu[2]);
    if (kLower) Store48(nearLower, nl[0], nl[1], nl[2]);
#else
    __m256i u[3], u3[3], l[3], l3[3];
    Values16(upper, phase, u, u3);
    Values16(lower, phase, l, l3);
    if (kUpper) {
        Store48(nearUpper, Sixteenths256(_mm256_add_epi16(u3[0], l[0])),
                Sixteenths256(_mm256_add_epi16(u3[1], l[1])),
                Sixteenths256(_mm256_add_epi16(u3[2], l[2])));
    }
    if (kLower) {
        Store48(nearLower, Sixteenths256(_mm256_add_epi16(u[0], l3[0])),
                Sixteenths256(_mm256_add_epi16(u[1], l3[1])),
                Sixteenths256(_mm256_add_epi16(u[2], l3[2])));
    }
#endif
}

// Sixty-four columns from 32-byte windows, no lane inserts. The byte pairs
// of value group g (values 8g to 8g + 7) lie within bytes 4g - phase to
// 4g - phase + 15 of the block's first pair, and those of group g + 4
// within the 16 bytes after them; so one 32-byte window at 4g - phase
// serves groups g and g + 4, one per lane. Three groups are eight columns,
// 12 bytes, so the windows' shuffles and weights repeat with g mod 3. A
// phase 1 block reads the byte before its first pair: the row loop starts
// those blocks at column 16 or later.
struct WideMasks {
    uint8_t shuffle[2][3][32];
    int8_t weights[2][3][32];
    int8_t tripled[2][3][32];
};

constexpr int EnlargeLeft(int phase, int value) {
    return kTwofoldColumns[phase][(value / 3) % 8] + 12 * (value / 24) + value % 3;
}

constexpr WideMasks MakeWideMasks() {
    WideMasks masks{};
    for (int phase = 0; phase < 2; ++phase) {
        for (int c = 0; c < 3; ++c) {
            for (int lane = 0; lane < 2; ++lane) {
                for (int t = 0; t < 8; ++t) {
                    const int value = 8 * (c + 4 * lane) + t;
                    const int a = EnlargeLeft(phase, value) - (4 * c - phase) - 16 * lane;
                    const int k = 16 * lane + 2 * t;
                    masks.shuffle[phase][c][k] = static_cast<uint8_t>(a);
                    masks.shuffle[phase][c][k + 1] = static_cast<uint8_t>(a + 3);
                    const bool far = ((value / 3 + phase) & 1) == 0;
                    masks.weights[phase][c][k] = far ? 1 : 3;
                    masks.weights[phase][c][k + 1] = far ? 3 : 1;
                    masks.tripled[phase][c][k] = far ? 3 : 9;
                    masks.tripled[phase][c][k + 1] = far ? 9 : 3;
                }
            }
        }
    }
    return masks;
}

alignas(32) constexpr WideMasks kWideMasks = MakeWideMasks();

// Bytes a 64-column block reads from its first pair: to the end of group
// 19's window.
constexpr uint32_t kBlock64Bytes[2] = {4 * 19 + 32, 4 * 19 - 1 + 32};

static inline __m256i Load256Aligned(const void* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

static inline __m256i Load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

#if defined(__i386__)
// 32-bit code has eight vector registers, fewer than the nine masks and the
// work of a group, and kept copies of the masks on the stack: 94-101 loads
// a block where 64-bit code takes 40. Here each group reads its shuffle and
// weights from the table, takes its sums by NearValues (two multiplies
// fewer), and stores the halves of each pair of groups where they belong,
// so that no group waits in a register for its partner of the 64-byte
// store: four vectors of work and the rounding constant then fit (58-68
// loads a block).
struct WideRegisters {};

static inline WideRegisters LoadWideRegisters(int) { return {}; }

// Groups g and g + 4 of both destination rows.
template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void WideGroups(const uint8_t* upper, const uint8_t* lower, int g,
                                    const WideRegisters&, __m256i* nearUpper,
                                    __m256i* nearLower) {
    const int c = g % 3;
    const int at = 4 * g - phase;
    const __m256i shuffle = Load256Aligned(kWideMasks.shuffle[phase][c]);
    const __m256i weights = Load256Aligned(kWideMasks.weights[phase][c]);
    const __m256i u =
        _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load256(upper + at), shuffle), weights);
    const __m256i l =
        _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load256(lower + at), shuffle), weights);
    NearValues<kUpper, kLower>(u, l, nearUpper, nearLower);
}

// Groups g and g + 1 (v0, with g + 4 in its high lane, and v1, with
// g + 5), packed: their 16 bytes from dst, and those of g + 4 and g + 5 from
// dst + 32.
static inline void StoreGroupPair(uint8_t* dst, __m256i v0, __m256i v1) {
    const __m256i bytes = _mm256_packus_epi16(v0, v1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm256_extracti128_si256(bytes, 1));
}

template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void Block64(const uint8_t* upper, const uint8_t* lower, const WideRegisters& r,
                                 uint8_t* nearUpper, uint8_t* nearLower) {
    // Unrolled, so that every group's masks and offsets are constants.
#pragma GCC unroll 3
    for (int g = 0; g < 24; g += 8) {
#pragma GCC unroll 2
        for (int q = 0; q < 4; q += 2) {
            __m256i u[2], l[2];
#pragma GCC unroll 2
            for (int p = 0; p < 2; ++p) {
                WideGroups<phase, kUpper, kLower>(upper, lower, g + q + p, r, &u[p], &l[p]);
            }
            if (kUpper) StoreGroupPair(nearUpper + 8 * (g + q), u[0], u[1]);
            if (kLower) StoreGroupPair(nearLower + 8 * (g + q), l[0], l[1]);
        }
    }
}
#else
struct WideRegisters {
    __m256i shuffle[3];
    __m256i weights[3];
    __m256i tripled[3];
};

static inline WideRegisters LoadWideRegisters(int phase) {
    WideRegisters r;
    for (int c = 0; c < 3; ++c) {
        r.shuffle[c] = Load256Aligned(kWideMasks.shuffle[phase][c]);
        r.weights[c] = Load256Aligned(kWideMasks.weights[phase][c]);
        r.tripled[c] = Load256Aligned(kWideMasks.tripled[phase][c]);
    }
    return r;
}

// Groups g and g + 4 of both destination rows.
template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void WideGroups(const uint8_t* upper, const uint8_t* lower, int g,
                                    const WideRegisters& r, __m256i* nearUpper,
                                    __m256i* nearLower) {
    const int c = g % 3;
    const int at = 4 * g - phase;
    const __m256i u = _mm256_shuffle_epi8(Load256(upper + at), r.shuffle[c]);
    const __m256i l = _mm256_shuffle_epi8(Load256(lower + at), r.shuffle[c]);
    if (kUpper) {
        *nearUpper = Sixteenths256(_mm256_add_epi16(_mm256_maddubs_epi16(u, r.tripled[c]),
                                                    _mm256_maddubs_epi16(l, r.weights[c])));
    }
    if (kLower) {
        *nearLower = Sixteenths256(_mm256_add_epi16(_mm256_maddubs_epi16(u, r.weights[c]),
                                                    _mm256_maddubs_epi16(l, r.tripled[c])));
    }
}

// Groups 8k to 8k + 7 come as (8k, 8k + 4) ... (8k + 3, 8k + 7): packing
// the first two and the last two gives (8k, 8k + 1 | 8k + 4, 8k + 5) and
// (8k + 2, 8k + 3 | 8k + 6, 8k + 7), whose lanes then swap into place.
static inline void Store64(uint8_t* dst, const __m256i* v) {
    const __m256i a = _mm256_packus_epi16(v[0], v[1]);
    const __m256i b = _mm256_packus_epi16(v[2], v[3]);
    __m256i* out = reinterpret_cast<__m256i*>(dst);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(a, b, 0x31));
}

template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void Block64(const uint8_t* upper, const uint8_t* lower, const WideRegisters& r,
                                 uint8_t* nearUpper, uint8_t* nearLower) {
    for (int k = 0; k < 3; ++k) {
        __m256i u[4], l[4];
        for (int q = 0; q < 4; ++q) {
            WideGroups<phase, kUpper, kLower>(upper, lower, 8 * k + q, r, &u[q], &l[q]);
        }
        if (kUpper) Store64(nearUpper + 64 * k, u);
        if (kLower) Store64(nearLower + 64 * k, l);
    }
}
#endif  // __i386__
#endif

// A cold destination line is read in before it is overwritten; prefetching
// the lines of the rows a later call writes overlaps those reads with this
// call's arithmetic. Each prefetch is at a byte the later call writes.
struct AheadRows {
    const uint8_t* upper;
    const uint8_t* lower;
};

static inline void PrefetchLine(const AheadRows& ahead, size_t at) {
    if (ahead.upper != nullptr) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead.upper + at), _MM_HINT_T0);
    }
    if (ahead.lower != nullptr) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead.lower + at), _MM_HINT_T0);
    }
}

#if defined(__i386__)
// Up to 24 bytes, eight at a time and the last eight again where the count
// is not a multiple of 8 (copies of fewer than 8 go byte by byte).
static inline void CopyShort(uint8_t* to, const uint8_t* from, size_t bytes) {
    if (bytes < 8) {
        for (size_t k = 0; k < bytes; ++k) to[k] = from[k];
        return;
    }
    for (size_t k = 0; k + 8 <= bytes; k += 8) memcpy(to + k, from + k, 8);
    if (bytes % 8 != 0) memcpy(to + bytes - 8, from + bytes - 8, 8);
}

// The last columns, from j (a multiple of 8) to n, eight at a time through
// the eight-column block, on copies of the source bytes they read (at most
// readable from the first pair) and into a copy of their destination bytes.
// Byte by byte instead, in 32-bit code, whose registers could not hold the
// pointers, the last six columns of a row took about a ninth of a 320x240
// to 640x480 enlargement. Out of line, so that the block loops' registers
// stay theirs.
template <int phase, bool kUpper, bool kLower>
static __attribute__((noinline)) void EnlargeColumns(const uint8_t* upper, const uint8_t* lower,
                                                     uint32_t j, uint32_t n, uint32_t readable,
                                                     uint8_t* nearUpper, uint8_t* nearLower) {
    for (; j < n; j += 8) {
        const uint32_t first = 3 * (j / 2);
        const uint32_t left = readable - first;
        const size_t bytes = left < kBlockBytes[phase] ? left : kBlockBytes[phase];
        alignas(16) uint8_t rows[2][32] = {};
        alignas(16) uint8_t near[2][32];
        CopyShort(rows[0], upper + first, bytes);
        CopyShort(rows[1], lower + first, bytes);
        Block8<phase, kUpper, kLower>(rows[0], rows[1], near[0], near[1]);
        const size_t count = 3 * static_cast<size_t>(n - j < 8 ? n - j : 8);
        if (kUpper) CopyShort(nearUpper + 3 * static_cast<size_t>(j), near[0], count);
        if (kLower) CopyShort(nearLower + 3 * static_cast<size_t>(j), near[1], count);
    }
}
#else
// The last columns, from j to n, one by one from their own pairs.
template <int phase, bool kUpper, bool kLower>
ZELK_ENLARGE_INLINE void EnlargeColumns(const uint8_t* upper, const uint8_t* lower, uint32_t j,
                                        uint32_t n, uint32_t, uint8_t* nearUpper,
                                        uint8_t* nearLower) {
    for (; j < n; ++j) {
        const size_t from = 3 * static_cast<size_t>((j + 1 - phase) / 2);
        const bool far = ((j + phase) & 1) == 0;
        const int wa = far ? 1 : 3;
        const int wb = far ? 3 : 1;
        for (int k = 0; k < 3; ++k) {
            const int u = wa * upper[from + k] + wb * upper[from + 3 + k];
            const int l = wa * lower[from + k] + wb * lower[from + 3 + k];
            const size_t at = 3 * static_cast<size_t>(j) + k;
            if (kUpper) nearUpper[at] = static_cast<uint8_t>((3 * u + l + 8) >> 4);
            if (kLower) nearLower[at] = static_cast<uint8_t>((u + 3 * l + 8) >> 4);
        }
    }
}
#endif

template <int phase, bool kUpper, bool kLower>
static void EnlargeRows(const uint8_t* upper, const uint8_t* lower, uint32_t n, uint32_t readable,
                        uint8_t* nearUpper, uint8_t* nearLower, const AheadRows& ahead) {
    uint32_t j = 0;
#if ZELK_HAS_AVX2
    // Phase 1 blocks of 64 columns read the byte before their first pair:
    // they start after one block of 16.
    if (phase == 1 && n >= 16 && kBlock16Bytes[phase] <= readable) {
        Block16<phase, kUpper, kLower>(upper, lower, nearUpper, nearLower);
        j = 16;
    }
    if (phase == 0 || j == 16) {
        const WideRegisters r = LoadWideRegisters(phase);
        for (; j + 64 <= n && 3 * (j / 2) + kBlock64Bytes[phase] <= readable; j += 64) {
            const size_t at = 3 * static_cast<size_t>(j);
            PrefetchLine(ahead, at);
            PrefetchLine(ahead, at + 64);
            PrefetchLine(ahead, at + 128);
            Block64<phase, kUpper, kLower>(upper + at / 2, lower + at / 2, r,
                                           kUpper ? nearUpper + at : nullptr,
                                           kLower ? nearLower + at : nullptr);
        }
    }
    for (; j + 16 <= n && 3 * (j / 2) + kBlock16Bytes[phase] <= readable; j += 16) {
        const size_t at = 3 * static_cast<size_t>(j);
        Block16<phase, kUpper, kLower>(upper + at / 2, lower + at / 2,
                                kUpper ? nearUpper + at : nullptr,
                                kLower ? nearLower + at : nullptr);
    }
#endif
    for (; j + 8 <= n && 3 * (j / 2) + kBlockBytes[phase] <= readable; j += 8) {
        const size_t at = 3 * static_cast<size_t>(j);
#if !ZELK_HAS_AVX2
        // Every other block: 48 bytes apart, so no line is missed.
        if ((j & 8) == 0) PrefetchLine(ahead, at);
#endif
        Block8<phase, kUpper, kLower>(upper + at / 2, lower + at / 2,
                               kUpper ? nearUpper + at : nullptr,
                               kLower ? nearLower + at : nullptr);
    }
    EnlargeColumns<phase, kUpper, kLower>(upper, lower, j, n, readable, nearUpper, nearLower);
}

template <int phase>
static inline void EnlargePhase(const uint8_t* upper, const uint8_t* lower, uint32_t n,
                                uint32_t readable, uint8_t* nearUpper, uint8_t* nearLower,
                                const AheadRows& ahead) {
    if (nearUpper != nullptr && nearLower != nullptr) {
        EnlargeRows<phase, true, true>(upper, lower, n, readable, nearUpper, nearLower, ahead);
    } else if (nearUpper != nullptr) {
        EnlargeRows<phase, true, false>(upper, lower, n, readable, nearUpper, nullptr, ahead);
    } else if (nearLower != nullptr) {
        EnlargeRows<phase, false, true>(upper, lower, n, readable, nullptr, nearLower, ahead);
    }
}

}  // namespace

void LinearEnlargeTwofoldC3(const uint8_t* upper, const uint8_t* lower, uint32_t n,
                            uint32_t phase, uint32_t readable, uint8_t* nearUpper,
                            uint8_t* nearLower, const uint8_t* aheadUpper,
                            const uint8_t* aheadLower) {
    const AheadRows ahead = {aheadUpper, aheadLower};
    if (phase == 0) {
        EnlargePhase<0>(upper, lower, n, readable, nearUpper, nearLower, ahead);
    } else {
        EnlargePhase<1>(upper, lower, n, readable, nearUpper, nearLower, ahead);
    }
}

#undef ZELK_ENLARGE_INLINE

}  // namespace ZELK_TIER
}  // namespace zelk
