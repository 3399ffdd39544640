// Groups of 2x2 blocks in signed 16-bit lanes, for the vector tiers.
//
// Each output channel is  (2Y + mulhi(16U - 2048, kU) + mulhi(16V - 2048, kV)) >> 1,
// saturated to a byte, with mulhi the upper half of the 32-bit product. As 2Y
// is even, that equals  Y + ((mulhi(..) + mulhi(..)) >> 1),  so the chroma
// part is formed once per block (one lane per block) and only the addition
// of Y and the saturation run per pixel. The sums stay far inside 16 bits,
// so plain additions give the same values as saturating ones.
//
// Y is taken as two lane vectors, even and odd pixels, which both meet the
// chroma lane of their block; the byte shuffles that interleave the three
// channels also restore the pixel order.
#include <immintrin.h>

#include "color/yuv420_rows.h"
#include "color/yuv420_scalar.h"

namespace zelk {
namespace ZELK_TIER {
namespace {

// How a kernel writes its 16-byte parts: unaligned, aligned, or aligned
// non-temporal (past the caches, for destinations too large to stay in them).
enum StoreMode { StoreUnaligned, StoreAligned, StoreStream };

struct LaneCoefficients {
    int16_t bu;
    int16_t gu;
    int16_t gv;
    int16_t rv;
};

// Colour-model factors times 8192, rounded: 2.032 -> 16646, 0.394 -> 3228,
// 0.581 -> 4760, 1.140 -> 9339. The chroma lanes carry 16 (U - 128), so the
// upper half of the product is (U - 128) * k / 4096.
constexpr LaneCoefficients kBgrLaneCoefficients = {16646, -3228, -4760, 9339};
// The RGB kernels use a set one smaller in magnitude throughout.
constexpr LaneCoefficients kRgbLaneCoefficients = {16645, -3227, -4759, 9338};

constexpr LaneCoefficients LaneCoefficientsFor(bool rgbOrder) {
    return rgbOrder ? kRgbLaneCoefficients : kBgrLaneCoefficients;
}

// ---- one block at a time, for the blocks after the last whole group

// The same lane arithmetic in plain integers (>> on negative values is an
// arithmetic shift, as mulhi is).
template <bool kRgb>
static inline BlockChroma LaneChromaOf(uint8_t uSample, uint8_t vSample) {
    constexpr LaneCoefficients k = LaneCoefficientsFor(kRgb);
    const int32_t cu = 16 * uSample - 2048;
    const int32_t cv = 16 * vSample - 2048;
    BlockChroma c;
    c.b = ((cu * k.bu) >> 16) >> 1;
    c.g = (((cu * k.gu) >> 16) + ((cv * k.gv) >> 16)) >> 1;
    c.r = ((cv * k.rv) >> 16) >> 1;
    return c;
}

// ---- groups of eight blocks in 128-bit vectors

struct ChromaLanes {
    __m128i b;
    __m128i g;
    __m128i r;
};

// u, v: eight samples widened to 16-bit lanes.
template <bool kRgb>
static inline ChromaLanes ChromaLanesOf(__m128i u, __m128i v) {
    constexpr LaneCoefficients k = LaneCoefficientsFor(kRgb);
    const __m128i bias = _mm_set1_epi16(2048);
    const __m128i cu = _mm_sub_epi16(_mm_slli_epi16(u, 4), bias);
    const __m128i cv = _mm_sub_epi16(_mm_slli_epi16(v, 4), bias);
    ChromaLanes c;
    c.b = _mm_srai_epi16(_mm_mulhi_epi16(cu, _mm_set1_epi16(k.bu)), 1);
    c.g = _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(cu, _mm_set1_epi16(k.gu)),
                                       _mm_mulhi_epi16(cv, _mm_set1_epi16(k.gv))),
                         1);
    c.r = _mm_srai_epi16(_mm_mulhi_epi16(cv, _mm_set1_epi16(k.rv)), 1);
    return c;
}

// 16 Y bytes against the chroma of their 8 blocks: each channel as 16 bytes,
// the even pixels in bytes 0-7 and the odd ones in bytes 8-15.
struct ChannelBytes {
    __m128i first;
    __m128i second;
    __m128i third;
};

template <bool kRgb>
static inline ChannelBytes ChannelBytesOf(__m128i y, const ChromaLanes& c) {
    const __m128i even = _mm_and_si128(y, _mm_set1_epi16(0xFF));
    const __m128i odd = _mm_srli_epi16(y, 8);
    const __m128i b = _mm_packus_epi16(_mm_add_epi16(even, c.b), _mm_add_epi16(odd, c.b));
    const __m128i g = _mm_packus_epi16(_mm_add_epi16(even, c.g), _mm_add_epi16(odd, c.g));
    const __m128i r = _mm_packus_epi16(_mm_add_epi16(even, c.r), _mm_add_epi16(odd, c.r));
    ChannelBytes bytes;
    bytes.first = kRgb ? r : b;
    bytes.second = g;
    bytes.third = kRgb ? b : r;
    return bytes;
}

struct PackedRow {
    __m128i part[3];  // output bytes 0-15, 16-31, 32-47
};

#if ZELK_HAS_SSE41

// Output byte k is channel k % 3 of pixel k / 3, and k = 16 * part + i with
// 16 = 1 (mod 3): position i of part `part` holds channel (part + i) % 3. So
// each position of a channel serves exactly one of the three parts, one byte
// shuffle per channel puts every byte it owns in place for all three parts
// at once, and each part is then a byte select of the three shuffled
// vectors: three shuffles and six selects where one shuffle per part and
// channel would take nine shuffles and six ORs.
struct SpreadMasks {
    int8_t spread[3][16];     // [channel][i]: the channel byte for position i
    int8_t select[3][2][16];  // [part][channel 0, 1][i]: set where the part takes it
};

constexpr SpreadMasks MakeSpreadMasks() {
    SpreadMasks m{};
    for (int channel = 0; channel < 3; ++channel) {
        for (int i = 0; i < 16; ++i) {
            const int part = (channel - i % 3 + 3) % 3;
            const int p = (16 * part + i) / 3;
            m.spread[channel][i] = static_cast<int8_t>((p & 1) != 0 ? 8 + p / 2 : p / 2);
        }
    }
    for (int part = 0; part < 3; ++part) {
        for (int channel = 0; channel < 2; ++channel) {
            for (int i = 0; i < 16; ++i) {
                m.select[part][channel][i] = static_cast<int8_t>((part + i) % 3 == channel ? -1 : 0);
            }
        }
    }
    return m;
}

alignas(16) constexpr SpreadMasks kSpreadMasks = MakeSpreadMasks();

static inline __m128i SpreadMask(int channel) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kSpreadMasks.spread[channel]));
}

static inline __m128i SelectMask(int part, int channel) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kSpreadMasks.select[part][channel]));
}

static inline PackedRow PackRow(const ChannelBytes& c) {
    const __m128i first = _mm_shuffle_epi8(c.first, SpreadMask(0));
    const __m128i second = _mm_shuffle_epi8(c.second, SpreadMask(1));
    const __m128i third = _mm_shuffle_epi8(c.third, SpreadMask(2));
    PackedRow row;
    for (int part = 0; part < 3; ++part) {
        row.part[part] = _mm_blendv_epi8(_mm_blendv_epi8(third, first, SelectMask(part, 0)),
                                         second, SelectMask(part, 1));
    }
    return row;
}

#elif ZELK_HAS_PSHUFB

// Byte shuffles from the three channel vectors into pixel order: output byte
// k is channel k % 3 of pixel k / 3, found at byte p / 2 (even p) or
// 8 + p / 2 (odd p) of its channel vector; 0x80 clears the byte.
struct InterleaveMasks {
    int8_t mask[3][3][16];  // [output part][channel][byte]
};

constexpr InterleaveMasks MakeInterleaveMasks() {
    InterleaveMasks m{};
    for (int part = 0; part < 3; ++part) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int i = 0; i < 16; ++i) {
                const int k = 16 * part + i;
                const int p = k / 3;
                const int source = (p & 1) != 0 ? 8 + p / 2 : p / 2;
                m.mask[part][channel][i] =
                    static_cast<int8_t>(k % 3 == channel ? source : 0x80);
            }
        }
    }
    return m;
}

alignas(16) constexpr InterleaveMasks kInterleaveMasks = MakeInterleaveMasks();

static inline __m128i InterleaveMask(int part, int channel) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleaveMasks.mask[part][channel]));
}

static inline PackedRow PackRow(const ChannelBytes& c) {
    PackedRow row;
    for (int part = 0; part < 3; ++part) {
        row.part[part] =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(c.first, InterleaveMask(part, 0)),
                                      _mm_shuffle_epi8(c.second, InterleaveMask(part, 1))),
                         _mm_shuffle_epi8(c.third, InterleaveMask(part, 2)));
    }
    return row;
}

#else

// Without a byte shuffle: interleave into four-byte pixels, squeeze each
// pair of pixels to six bytes within its 64-bit half, then join the sixteen
// six-byte runs with 64-bit shifts.
static inline __m128i SqueezePixelPairs(__m128i pixels) {
    const __m128i lowPixel = _mm_set_epi32(0, -1, 0, -1);
    return _mm_or_si128(_mm_and_si128(pixels, lowPixel),
                        _mm_srli_epi64(_mm_andnot_si128(lowPixel, pixels), 8));
}

static inline PackedRow PackRow(const ChannelBytes& c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairsEven = _mm_unpacklo_epi8(c.first, c.second);  // pixels 0, 2, .. 14
    const __m128i pairsOdd = _mm_unpackhi_epi8(c.first, c.second);   // pixels 1, 3, .. 15
    const __m128i thirdEven = _mm_unpacklo_epi8(c.third, zero);
    const __m128i thirdOdd = _mm_unpackhi_epi8(c.third, zero);
    const __m128i evenLow = _mm_unpacklo_epi16(pairsEven, thirdEven);  // pixels 0, 2, 4, 6
    const __m128i evenHigh = _mm_unpackhi_epi16(pairsEven, thirdEven);
    const __m128i oddLow = _mm_unpacklo_epi16(pairsOdd, thirdOdd);
    const __m128i oddHigh = _mm_unpackhi_epi16(pairsOdd, thirdOdd);
    // Six-byte runs: s0 holds pixels 0-1 and 2-3, s1 4-5 and 6-7, and so on.
    const __m128i s0 = SqueezePixelPairs(_mm_unpacklo_epi32(evenLow, oddLow));
    const __m128i s1 = SqueezePixelPairs(_mm_unpackhi_epi32(evenLow, oddLow));
    const __m128i s2 = SqueezePixelPairs(_mm_unpacklo_epi32(evenHigh, oddHigh));
    const __m128i s3 = SqueezePixelPairs(_mm_unpackhi_epi32(evenHigh, oddHigh));
    // Runs r0 .. r7 as [r0 r4], [r1 r5], [r2 r6], [r3 r7]: each 64-bit half
    // then builds the same eight output bytes of its half of the row.
    const __m128i r04 = _mm_unpacklo_epi64(s0, s2);
    const __m128i r15 = _mm_unpackhi_epi64(s0, s2);
    const __m128i r26 = _mm_unpacklo_epi64(s1, s3);
    const __m128i r37 = _mm_unpackhi_epi64(s1, s3);
    const __m128i q0 = _mm_or_si128(r04, _mm_slli_epi64(r15, 48));  // bytes 0-7, 24-31
    const __m128i q1 = _mm_or_si128(_mm_srli_epi64(r15, 16), _mm_slli_epi64(r26, 32));
    const __m128i q2 = _mm_or_si128(_mm_srli_epi64(r26, 32), _mm_slli_epi64(r37, 16));
    PackedRow row;
    row.part[0] = _mm_unpacklo_epi64(q0, q1);
    row.part[1] = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(q0), _mm_castsi128_pd(q2)));
    row.part[2] = _mm_unpackhi_epi64(q1, q2);
    return row;
}

#endif

template <int kStore>
static inline void Store16(__m128i* to, __m128i value) {
    if (kStore == StoreStream) {
        _mm_stream_si128(to, value);
    } else if (kStore == StoreAligned) {
        _mm_store_si128(to, value);
    } else {
        _mm_storeu_si128(to, value);
    }
}

template <int kStore>
static inline void StoreRow48(uint8_t* d, const PackedRow& row) {
    for (int part = 0; part < 3; ++part) {
        Store16<kStore>(reinterpret_cast<__m128i*>(d + 16 * part), row.part[part]);
    }
}

// Eight blocks: 16 Y bytes of each row, 8 U and 8 V bytes, 48 bytes out to
// each destination row.
template <bool kRgb, int kStore>
static inline void ConvertGroup8(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                 const uint8_t* v, uint8_t* d0, uint8_t* d1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i uLanes =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero);
    const __m128i vLanes =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero);
    const ChromaLanes c = ChromaLanesOf<kRgb>(uLanes, vLanes);
    const __m128i row0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y0));
    const __m128i row1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y1));
    StoreRow48<kStore>(d0, PackRow(ChannelBytesOf<kRgb>(row0, c)));
    StoreRow48<kStore>(d1, PackRow(ChannelBytesOf<kRgb>(row1, c)));
}

#if ZELK_HAS_AVX2
#include "color/yuv420_lanes_avx2.inl"
#endif

// ---- a row pair

// Whole groups first (sixteen blocks at a time where the registers are wide
// enough, then eight), then the leftover blocks one by one: by the lane
// arithmetic, or with kScalarTail by the 16-fraction-bit arithmetic without
// rounding. Every load and store stays inside the blocks it converts, and
// every prefetch inside the same blocks of the row pair `ahead`.
// Prefetches the source bytes of the same blocks in the next row pair: a
// frame that comes from memory then has its next rows arriving while this pair
// is converted, instead of waiting for them at the start of every row, where
// the hardware prefetcher has not yet caught up with the new streams.
static inline void PrefetchAhead(Yuv420SourceRows& ahead, int32_t yBytes) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead.y0), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead.y1), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead.u), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead.v), _MM_HINT_T0);
    ahead.y0 += yBytes;
    ahead.y1 += yBytes;
    ahead.u += yBytes / 2;
    ahead.v += yBytes / 2;
}

template <bool kRgb, int kStore, bool kScalarTail>
static inline void ConvertRowPairLanes(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                       const uint8_t* v, uint8_t* d0, uint8_t* d1,
                                       int32_t halfWidth, Yuv420SourceRows ahead) {
    int32_t left = halfWidth;
#if ZELK_HAS_AVX2
    for (; left >= 16; left -= 16) {
        PrefetchAhead(ahead, 32);
        ConvertGroup16<kRgb, kStore>(y0, y1, u, v, d0, d1);
        y0 += 32;
        y1 += 32;
        u += 16;
        v += 16;
        d0 += 96;
        d1 += 96;
    }
#endif
    for (; left >= 8; left -= 8) {
        PrefetchAhead(ahead, 16);
        ConvertGroup8<kRgb, kStore>(y0, y1, u, v, d0, d1);
        y0 += 16;
        y1 += 16;
        u += 8;
        v += 8;
        d0 += 48;
        d1 += 48;
    }
    if (kScalarTail) {
        ConvertScalarBlocks(y0, y1, u, v, d0, d1, left, 0, kRgb);
    } else {
        ConvertBlocks(y0, y1, u, v, d0, d1, left, LaneChromaOf<kRgb>, kRgb);
    }
}

}  // namespace
}  // namespace ZELK_TIER
}  // namespace zelk
