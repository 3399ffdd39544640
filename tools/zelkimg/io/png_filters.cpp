#include "io/png_filters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelkimg {

namespace {

constexpr size_t kPixel = 3;  // bytes per pixel: the distance Sub, Average and Paeth look left

// At most 128 a byte: a row of 3 * 1000000 bytes (the widest picture the
// tool takes) sums to less than 2^32. The magnitude of a signed byte is,
// read unsigned, the smaller of v and -v; SSE2 sums 16 of them in two
// instructions (psadbw against zero).
uint32_t SignedMagnitudeSum(const uint8_t* bytes, size_t count) {
    size_t i = 0;
    uint32_t sum = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
        total = _mm_add_epi64(total, _mm_sad_epu8(magnitude, zero));
    }
    sum = static_cast<uint32_t>(_mm_cvtsi128_si32(total)) +
          static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
#endif
    for (; i < count; ++i) {
        const uint8_t v = bytes[i];
        sum += v < 128 ? v : 256u - v;
    }
    return sum;
}

// The byte to the left is 0 for the first pixel, as is the row above the
// first row.
void SubRow(const uint8_t* row, size_t count, uint8_t* out) {
    for (size_t i = 0; i < kPixel; ++i) out[i] = row[i];
    for (size_t i = kPixel; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - kPixel]);
}

void UpRow(const uint8_t* row, const uint8_t* above, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
}

void AverageRow(const uint8_t* row, const uint8_t* above, size_t count, uint8_t* out) {
    for (size_t i = 0; i < kPixel; ++i) out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
    for (size_t i = kPixel; i < count; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - ((row[i - kPixel] + above[i]) >> 1));
    }
}

// Paeth's predictor: of left a, above b and upper left c, the one nearest
// to a + b - c, preferring a, then b. Its distances are |b - c|, |a - c|
// and |a + b - 2c|.
uint8_t PaethByte(int a, int b, int c, uint8_t x) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int towardBoth = a + b - 2 * c;
    const int pc = towardBoth < 0 ? -towardBoth : towardBoth;
    const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    return static_cast<uint8_t>(x - predicted);
}

#if defined(__SSE2__)
// Eight predictions at once, in 16-bit lanes.
__m128i PaethLanes(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i towardA = _mm_sub_epi16(b, c);
    const __m128i towardB = _mm_sub_epi16(a, c);
    const __m128i towardBoth = _mm_add_epi16(towardA, towardB);
    const __m128i pa = _mm_max_epi16(towardA, _mm_sub_epi16(zero, towardA));
    const __m128i pb = _mm_max_epi16(towardB, _mm_sub_epi16(zero, towardB));
    const __m128i pc = _mm_max_epi16(towardBoth, _mm_sub_epi16(zero, towardBoth));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}
#endif

void PaethRow(const uint8_t* row, const uint8_t* above, size_t count, uint8_t* out) {
    for (size_t i = 0; i < kPixel; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
    size_t i = kPixel;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const auto load = [](const uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i a = load(row + i - kPixel);
        const __m128i b = load(above + i);
        const __m128i c = load(above + i - kPixel);
        const __m128i low = PaethLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                       _mm_unpacklo_epi8(c, zero));
        const __m128i high = PaethLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                        _mm_unpackhi_epi8(c, zero));
        const __m128i predicted = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(load(row + i), predicted));
    }
#endif
    for (; i < count; ++i) out[i] = PaethByte(row[i - kPixel], above[i], above[i - kPixel], row[i]);
}

}  // namespace

void PreparePngFilterRows(size_t rowBytes, int32_t height, PngFilterRows* rows) {
    rows->rowBytes = rowBytes;
    const bool oneRow = height == 1;
    const bool oneColumn = rowBytes == kPixel;
    rows->tried[PngFilterNone] = true;
    rows->tried[PngFilterSub] = !oneColumn;
    rows->tried[PngFilterUp] = !oneRow;
    rows->tried[PngFilterAverage] = !oneRow && !oneColumn;
    rows->tried[PngFilterPaeth] = !oneRow && !oneColumn;
    for (int filter = 0; filter < kPngFilterCount; ++filter) {
        rows->candidates[filter].assign(rowBytes + 1, static_cast<uint8_t>(filter));
    }
    rows->zeros.assign(rowBytes, 0);
}

const uint8_t* FilterPngRow(const uint8_t* row, const uint8_t* above, PngFilterRows* rows) {
    const size_t count = rows->rowBytes;
    if (above == nullptr) above = rows->zeros.data();
    uint8_t* const out[kPngFilterCount] = {
        rows->candidates[0].data() + 1, rows->candidates[1].data() + 1,
        rows->candidates[2].data() + 1, rows->candidates[3].data() + 1,
        rows->candidates[4].data() + 1};
    for (size_t i = 0; i < count; ++i) out[PngFilterNone][i] = row[i];
    SubRow(row, count, out[PngFilterSub]);
    UpRow(row, above, count, out[PngFilterUp]);
    AverageRow(row, above, count, out[PngFilterAverage]);
    PaethRow(row, above, count, out[PngFilterPaeth]);
    int best = PngFilterNone;
    uint32_t bestSum = SignedMagnitudeSum(out[PngFilterNone], count);
    for (int filter = PngFilterSub; filter < kPngFilterCount; ++filter) {
        if (!rows->tried[filter]) continue;
        const uint32_t sum = SignedMagnitudeSum(out[filter], count);
        if (sum < bestSum) {
            bestSum = sum;
            best = filter;
        }
    }
    return rows->candidates[best].data();
}

}  // namespace zelkimg
