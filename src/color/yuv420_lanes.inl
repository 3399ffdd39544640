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
// channels also restore the pixel order. The SSSE3 tiers instead add in
// bytes, in output order (below): without a byte select, that takes fewer
// operations than interleaving three channel vectors per row.
#include <immintrin.h>

#include <cstddef>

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

// u, v: eight samples widened to 16-bit lanes. Blue and red have one term
// each, so their shift folds into the product: ((16 (U - 128) k) >> 16) >> 1
// is (16 (U - 128) k) >> 17, which is (8 (U - 128) k) >> 16. Green's two terms
// are shifted apart before they are added, so it takes lanes of 8 (U - 128)
// against doubled factors: the same products, one shift after the sum.
template <bool kRgb>
static inline ChromaLanes ChromaLanesOf(__m128i u, __m128i v) {
    constexpr LaneCoefficients k = LaneCoefficientsFor(kRgb);
    const __m128i bias = _mm_set1_epi16(1024);
    const __m128i cu = _mm_sub_epi16(_mm_slli_epi16(u, 3), bias);
    const __m128i cv = _mm_sub_epi16(_mm_slli_epi16(v, 3), bias);
    ChromaLanes c;
    c.b = _mm_mulhi_epi16(cu, _mm_set1_epi16(k.bu));
    c.g = _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(cu, _mm_set1_epi16(2 * k.gu)),
                                       _mm_mulhi_epi16(cv, _mm_set1_epi16(2 * k.gv))),
                         1);
    c.r = _mm_mulhi_epi16(cv, _mm_set1_epi16(k.rv));
    return c;
}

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

#if ZELK_HAS_PSHUFB && !ZELK_HAS_SSE41

// With a byte shuffle but no byte select (the SSSE3 tiers) the pixels never
// leave bytes. Output byte k is channel k % 3 of pixel k / 3, and pixel p
// belongs to block p / 2, so the chroma of every output byte is the same in
// both rows of a pair: it is laid out in output order once per group, and
// each row only spreads its 16 Y bytes to the 48 output positions (one
// shuffle per part) and adds. The addition saturates in two steps,
// paddusb(Y, max(c, 0)) then psubusb(., max(-c, 0)), each offset saturated to
// a byte: as one of the two is zero, that is Y + c clamped to 0..255, the
// byte that packus makes of the 16-bit sum.
//
// The offsets of eight blocks are packed to bytes in four vectors: the
// positives of the first and second channel, [f | s], the third's positive
// and negation, [t | -t], and the same halves negated, [-f | -s] and
// [-t | t]. A part's positives and negations then come from the same two
// masks, one shuffle from each pair of vectors, and every value a part uses
// is formed where the part is written, so few registers stay live across a
// group. Per group: 25 vector operations lay out the chroma and 9 convert
// each row, where 16-bit sums and an interleave of three channel vectors by
// shuffles and ORs take 26 per row.
struct LayoutMasks {
    int8_t luma[3][16];          // [part][i]: the Y byte of output byte 16 part + i
    int8_t firstSecond[3][16];   // [part][i]: its byte in [f | s], or cleared
    int8_t third[3][16];         // [part][i]: its byte in [t | -t], or cleared
};

constexpr LayoutMasks MakeLayoutMasks() {
    LayoutMasks m{};
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 16; ++i) {
            const int k = 16 * part + i;
            const int channel = k % 3;
            const int block = k / 6;
            m.luma[part][i] = static_cast<int8_t>(k / 3);
            m.firstSecond[part][i] = static_cast<int8_t>(channel < 2 ? 8 * channel + block : 0x80);
            m.third[part][i] = static_cast<int8_t>(channel == 2 ? block : 0x80);
        }
    }
    return m;
}

alignas(16) constexpr LayoutMasks kLayoutMasks = MakeLayoutMasks();

static inline __m128i MaskRow(const int8_t (&row)[16]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(row));
}

// The chroma offsets of eight blocks packed to bytes, for both rows.
struct ChromaBytes {
    __m128i positive;       // [f | s]
    __m128i thirdPositive;  // [t | -t]
    __m128i negative;       // [-f | -s]
    __m128i thirdNegative;  // [-t | t]
};

template <bool kRgb>
static inline ChromaBytes ChromaBytesOf(const ChromaLanes& c) {
    const __m128i first = kRgb ? c.r : c.b;
    const __m128i third = kRgb ? c.b : c.r;
    const __m128i zero = _mm_setzero_si128();
    ChromaBytes bytes;
    bytes.positive = _mm_packus_epi16(first, c.g);
    bytes.thirdPositive = _mm_packus_epi16(third, _mm_sub_epi16(zero, third));
    bytes.negative = _mm_packus_epi16(_mm_sub_epi16(zero, first), _mm_sub_epi16(zero, c.g));
    bytes.thirdNegative = _mm_shuffle_epi32(bytes.thirdPositive, 0x4E);
    return bytes;
}

// Output bytes 16 part .. 16 part + 15 of both rows: 16 Y bytes of each
// against the chroma of their 8 blocks.
template <int kStore>
static inline void ConvertPart(int part, __m128i y0, __m128i y1, const ChromaBytes& c,
                               uint8_t* d0, uint8_t* d1) {
    const __m128i firstSecond = MaskRow(kLayoutMasks.firstSecond[part]);
    const __m128i third = MaskRow(kLayoutMasks.third[part]);
    const __m128i add = _mm_or_si128(_mm_shuffle_epi8(c.positive, firstSecond),
                                     _mm_shuffle_epi8(c.thirdPositive, third));
    const __m128i subtract = _mm_or_si128(_mm_shuffle_epi8(c.negative, firstSecond),
                                          _mm_shuffle_epi8(c.thirdNegative, third));
    const __m128i luma = MaskRow(kLayoutMasks.luma[part]);
    const __m128i row0 = _mm_subs_epu8(_mm_adds_epu8(_mm_shuffle_epi8(y0, luma), add), subtract);
    const __m128i row1 = _mm_subs_epu8(_mm_adds_epu8(_mm_shuffle_epi8(y1, luma), add), subtract);
    Store16<kStore>(reinterpret_cast<__m128i*>(d0 + 16 * part), row0);
    Store16<kStore>(reinterpret_cast<__m128i*>(d1 + 16 * part), row1);
}

#else

struct PackedRow {
    __m128i part[3];  // output bytes 0-15, 16-31, 32-47
};

template <int kStore>
static inline void StoreRow48(uint8_t* d, const PackedRow& row) {
    for (int part = 0; part < 3; ++part) {
        Store16<kStore>(reinterpret_cast<__m128i*>(d + 16 * part), row.part[part]);
    }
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

#endif  // ZELK_HAS_SSE41

#endif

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
#if ZELK_HAS_PSHUFB && !ZELK_HAS_SSE41
    const ChromaBytes bytes = ChromaBytesOf<kRgb>(c);
    for (int part = 0; part < 3; ++part) ConvertPart<kStore>(part, row0, row1, bytes, d0, d1);
#else
    StoreRow48<kStore>(d0, PackRow(ChannelBytesOf<kRgb>(row0, c)));
    StoreRow48<kStore>(d1, PackRow(ChannelBytesOf<kRgb>(row1, c)));
#endif
}

#if ZELK_HAS_AVX2
#include "color/yuv420_lanes_avx2.inl"
#endif

// ---- a row pair

// Prefetches the source bytes of the same blocks in the next row pair: a
// frame that comes from memory then has its next rows arriving while this pair
// is converted, instead of waiting for them at the start of every row, where
// the hardware prefetcher has not yet caught up with the new streams.
static inline void PrefetchAhead(const Yuv420SourceRows& ahead, ptrdiff_t luma,
                                 ptrdiff_t chroma) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead.y0 + luma), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead.y1 + luma), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead.u + chroma), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead.v + chroma), _MM_HINT_T0);
}

// Whole groups first (sixteen blocks at a time where the registers are wide
// enough, then eight), then the leftover blocks one by one: by the lane
// arithmetic, or with kScalarTail by the 16-fraction-bit arithmetic without
// rounding. Every load and store stays inside the blocks it converts, and
// every prefetch inside the same blocks of the row pair `ahead`.
// The groups address every row from its start by three offsets (Y bytes,
// chroma bytes, destination bytes): three pointer steps per group rather
// than one for each of the ten rows it reads, writes and prefetches.
template <bool kRgb, int kStore, bool kScalarTail>
static inline void ConvertRowPairLanes(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                       const uint8_t* v, uint8_t* d0, uint8_t* d1,
                                       int32_t halfWidth, const Yuv420SourceRows& ahead) {
    int32_t left = halfWidth;
    ptrdiff_t luma = 0;
    ptrdiff_t chroma = 0;
    ptrdiff_t out = 0;
#if ZELK_HAS_AVX2
    for (; left >= 16; left -= 16) {
        PrefetchAhead(ahead, luma, chroma);
        ConvertGroup16<kRgb, kStore>(y0 + luma, y1 + luma, u + chroma, v + chroma, d0 + out,
                                     d1 + out);
        luma += 32;
        chroma += 16;
        out += 96;
    }
#endif
    for (; left >= 8; left -= 8) {
        PrefetchAhead(ahead, luma, chroma);
        ConvertGroup8<kRgb, kStore>(y0 + luma, y1 + luma, u + chroma, v + chroma, d0 + out,
                                    d1 + out);
        luma += 16;
        chroma += 8;
        out += 48;
    }
    y0 += luma;
    y1 += luma;
    u += chroma;
    v += chroma;
    d0 += out;
    d1 += out;
    if (kScalarTail) {
        ConvertScalarBlocks(y0, y1, u, v, d0, d1, left, 0, kRgb);
    } else {
        ConvertBlocks(y0, y1, u, v, d0, d1, left, LaneChromaOf<kRgb>, kRgb);
    }
}

}  // namespace
}  // namespace ZELK_TIER
}  // namespace zelk
