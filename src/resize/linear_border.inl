// Border strips of a bilinear resize (part of the resize driver's unit).
// Destination rows and columns whose source coordinate lies before the
// first source sample centre, or at or past the last, take the edge row or
// column alone. They are blended straight from source bytes and never pass
// through the row buffers.
#include "resize/linear_region.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

#if ZELK_LINEAR_FLOAT_TIER

struct BorderWeight {
    float fraction;
};

static inline BorderWeight HorizontalBorderWeight(const float* table, int32_t column) {
    return BorderWeight{table[column]};
}

static inline BorderWeight VerticalBorderWeight(const float* table, int32_t row) {
    return BorderWeight{table[row]};
}

#if ZELK_HAS_SSE2
// a + (b - a) * f in single precision, product and sum each rounded.
static inline uint8_t BorderBlend(int32_t a, int32_t b, BorderWeight weight) {
    const float product = static_cast<float>(b - a) * weight.fraction;
    const float sum = product + static_cast<float>(a);
    return ClampToByte(_mm_cvtss_si32(_mm_set_ss(sum)));
}
#else
// The same expression as a double (x87 registers on the 32-bit builds).
static inline uint8_t BorderBlend(int32_t a, int32_t b, BorderWeight weight) {
    const double v =
        static_cast<double>(b - a) * static_cast<double>(weight.fraction) + static_cast<double>(a);
    return ClampToByte(static_cast<int32_t>(lrint(v)));
}
#endif

#else

struct BorderWeight {
    uint32_t w0;  // weight of a
    uint32_t w1;  // weight of b
};

static inline BorderWeight HorizontalBorderWeight(const int16_t* table, int32_t column) {
    const size_t at = 2 * static_cast<size_t>(column);
    return BorderWeight{static_cast<uint16_t>(table[at]), static_cast<uint16_t>(table[at + 1])};
}

// a * 16384 + (b - a) * e is the same sum as a * (16384 - e) + b * e.
static inline BorderWeight VerticalBorderWeight(const int16_t* table, int32_t row) {
    const uint32_t e = static_cast<uint16_t>(table[row]);
    return BorderWeight{kLinearWeightOne - e, e};
}

// Rounds S / 16384 straight from the bytes; the sum never exceeds
// 255 * 16384, so the result never exceeds 255.
static inline uint8_t BorderBlend(int32_t a, int32_t b, BorderWeight weight) {
    const uint32_t s = static_cast<uint32_t>(a) * weight.w0 + static_cast<uint32_t>(b) * weight.w1;
    return static_cast<uint8_t>((s + 8192 + ((s >> 14) & 1)) >> 14);
}

#endif

static inline void CopyPixel(uint8_t* dst, const uint8_t* src) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

#if !ZELK_LINEAR_FLOAT_TIER && ZELK_HAS_SSE2

// The three channel sums of a blend at once: (a, b) byte pairs widened to
// 16-bit lanes, one multiply-add with the (w0, w1) pair (both at most 16384,
// so the sums are exact), then S / 16384 rounded half to even. Returns the
// three bytes in the low 24 bits; the top byte is meaningless.
static inline uint32_t BorderBlendPairs(__m128i pairs, __m128i weights) {
    const __m128i s = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, _mm_setzero_si128()), weights);
    const __m128i odd = _mm_and_si128(_mm_srli_epi32(s, 14), _mm_set1_epi32(1));
    const __m128i q =
        _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(s, _mm_set1_epi32(8192)), odd), 14);
    const __m128i w = _mm_packs_epi32(q, q);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

static inline __m128i BorderWeightPair(uint32_t w0, uint32_t w1) {
    return _mm_set1_epi32(static_cast<int32_t>(w0 | (w1 << 16)));
}

static inline uint32_t LoadPixel(const uint8_t* p) {
    uint16_t low;
    memcpy(&low, p, sizeof low);
    return low | (static_cast<uint32_t>(p[2]) << 16);
}

static inline void StorePixel(uint8_t* o, uint32_t value) {
    const uint16_t low = static_cast<uint16_t>(value);
    memcpy(o, &low, sizeof low);
    o[2] = static_cast<uint8_t>(value >> 16);
}

// `count` pixels of one value from left to right. Every pixel but the last
// is one 4-byte store whose top byte falls on the next pixel of the run,
// which the next store writes again; so the run writes exactly its bytes.
static inline void StorePixelRun(uint8_t* o, uint32_t value, int32_t count) {
    if (count <= 0) return;
    for (int32_t j = 1; j < count; ++j, o += 3) StoreInt32(o, static_cast<int32_t>(value));
    StorePixel(o, value);
}

// One row of a top or bottom strip: source row `sourceRow` interpolated
// along the row; columns of the left and right strips take its end pixels.
// The row is written from left to right; every pixel but the row's last is
// a 4-byte store whose top byte the next pixel overwrites.
static void BorderRow(const LinearSource& source, int32_t sourceRow, uint8_t* out,
                      const LinearRegion& region, const int32_t* hIndex,
                      const LinearWeight* hTable) {
    if (region.width <= 0) return;
    const uint8_t* line = SourcePixel(source, sourceRow, 0);
    const int32_t rightStart = region.width - region.right;
    const int32_t interiorEnd = MinInt32(rightStart, region.width - 1);
    uint8_t* o = out;
    int32_t j = 0;
    if (region.left > 0) {
        StorePixelRun(o, LoadPixel(line), region.left);
        o += 3 * static_cast<size_t>(region.left);
        j = region.left;
    }
    const int32_t* index = hIndex + region.x;
    const LinearWeight* weights = hTable + 2 * static_cast<size_t>(region.x);
    uint32_t value = 0;
    for (; j < interiorEnd; ++j, o += 3) {
        const uint8_t* p = OffsetBy(line, 3 * static_cast<int64_t>(index[j]));
        // Bytes p[0..3] and p[2..5]: (p[k], p[3 + k]) side by side for k < 3.
        const __m128i x = _mm_unpacklo_epi32(_mm_cvtsi32_si128(LoadInt32(p)),
                                             _mm_cvtsi32_si128(LoadInt32(p + 2)));
        const __m128i pairs = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 5));
        const __m128i weight = _mm_set1_epi32(LoadInt32(weights + 2 * static_cast<size_t>(j)));
        value = BorderBlendPairs(pairs, weight);
        StoreInt32(o, static_cast<int32_t>(value));
    }
    if (j < rightStart) {
        // The row's last pixel is interior: its three bytes alone.
        const uint8_t* p = OffsetBy(line, 3 * static_cast<int64_t>(index[j]));
        const __m128i pairs =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(LoadPixel(p))),
                              _mm_cvtsi32_si128(static_cast<int32_t>(LoadPixel(p + 3))));
        const __m128i weight = _mm_set1_epi32(LoadInt32(weights + 2 * static_cast<size_t>(j)));
        StorePixel(o, BorderBlendPairs(pairs, weight));
        return;
    }
    if (region.right > 0 && j < region.width) {
        StorePixelRun(o, LoadPixel(SourcePixel(source, sourceRow, source.width - 1)),
                      region.width - j);
    }
}

// A left or right strip: each row blends the edge column of its two source
// rows, and every pixel of the strip row takes that value.
static void BorderColumn(const LinearSource& source, int32_t sourceColumn, uint8_t* dst,
                         int32_t dstStep, int32_t firstColumn, int32_t columns,
                         const LinearRegion& region, const int32_t* rowIndices,
                         const LinearWeight* vTable) {
    if (columns <= 0) return;
    const uint8_t* column = SourcePixel(source, 0, sourceColumn);
    const int64_t sourceStep = source.step;
    const int32_t end = region.height - region.bottom;
    uint8_t* o = OffsetBy(dst, static_cast<int64_t>(dstStep) * region.top) +
                 3 * static_cast<size_t>(firstColumn);
    const LinearWeight* weights = vTable + region.y;
    for (int32_t i = region.top; i < end; ++i, o = OffsetBy(o, dstStep)) {
        const uint8_t* a = OffsetBy(column, sourceStep * LoadInt32(rowIndices + i));
        const uint8_t* b = OffsetBy(a, sourceStep);
        const uint32_t e = static_cast<uint16_t>(weights[i]);
        const __m128i pairs =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(LoadPixel(a))),
                              _mm_cvtsi32_si128(static_cast<int32_t>(LoadPixel(b))));
        const __m128i weight = BorderWeightPair(kLinearWeightOne - e, e);
        StorePixelRun(o, BorderBlendPairs(pairs, weight), columns);
    }
}

#else

// One row of a top or bottom strip: source row `sourceRow` interpolated
// along the row; columns of the left and right strips take its end pixels.
static void BorderRow(const LinearSource& source, int32_t sourceRow, uint8_t* out,
                      const LinearRegion& region, const int32_t* hIndex,
                      const LinearWeight* hTable) {
    const uint8_t* line = SourcePixel(source, sourceRow, 0);
    const uint8_t* lastPixel = SourcePixel(source, sourceRow, source.width - 1);
    const int32_t rightStart = region.width - region.right;
    for (int32_t j = 0; j < region.width; ++j) {
        uint8_t* o = out + 3 * static_cast<size_t>(j);
        if (j < region.left) {
            CopyPixel(o, line);
        } else if (j >= rightStart) {
            CopyPixel(o, lastPixel);
        } else {
            const uint8_t* p = OffsetBy(line, 3 * static_cast<int64_t>(hIndex[region.x + j]));
            const BorderWeight weight = HorizontalBorderWeight(hTable, region.x + j);
            for (int k = 0; k < 3; ++k) o[k] = BorderBlend(p[k], p[3 + k], weight);
        }
    }
}

// A left or right strip: each row blends the edge column of its two source
// rows, and every pixel of the strip row takes that value.
static void BorderColumn(const LinearSource& source, int32_t sourceColumn, uint8_t* dst,
                         int32_t dstStep, int32_t firstColumn, int32_t columns,
                         const LinearRegion& region, const int32_t* rowIndices,
                         const LinearWeight* vTable) {
    if (columns <= 0) return;
    for (int32_t i = region.top; i < region.height - region.bottom; ++i) {
        const int32_t r = LoadInt32(rowIndices + i);
        const uint8_t* a = SourcePixel(source, r, sourceColumn);
        const uint8_t* b = SourcePixel(source, r + 1, sourceColumn);
        const BorderWeight weight = VerticalBorderWeight(vTable, region.y + i);
        uint8_t value[3];
        for (int k = 0; k < 3; ++k) value[k] = BorderBlend(a[k], b[k], weight);
        uint8_t* o =
            OffsetBy(dst, static_cast<int64_t>(dstStep) * i) + 3 * static_cast<size_t>(firstColumn);
        for (int32_t j = 0; j < columns; ++j) CopyPixel(o + 3 * static_cast<size_t>(j), value);
    }
}

#endif

// Rows [first, first + count) of the region, all from one source row.
static void BorderStrip(const LinearSource& source, int32_t sourceRow, uint8_t* dst,
                        int32_t dstStep, int32_t first, int32_t count, const LinearRegion& region,
                        const int32_t* hIndex, const LinearWeight* hTable) {
    if (count <= 0) return;
    uint8_t* firstRow = OffsetBy(dst, static_cast<int64_t>(dstStep) * first);
    BorderRow(source, sourceRow, firstRow, region, hIndex, hTable);
    const size_t rowBytes = 3 * static_cast<size_t>(region.width);
    // Each row is copied from the one just written: with a step shorter
    // than a row the rows overlap, and only the latest row still holds the
    // strip's bytes whole.
    for (int32_t i = 1; i < count; ++i) {
        uint8_t* row = OffsetBy(firstRow, static_cast<int64_t>(dstStep) * i);
        memmove(row, OffsetBy(row, -static_cast<int64_t>(dstStep)), rowBytes);
    }
}

// Writes the four strips: top, left, right, bottom. They do not overlap;
// with all four counts 0 nothing is written.
static void ResizeLinearBorderC3(const LinearSource& source, uint8_t* dst, int32_t dstStep,
                                 const LinearRegion& region, const int32_t* rowIndices,
                                 const int32_t* hIndex, const LinearWeight* vTable,
                                 const LinearWeight* hTable) {
    BorderStrip(source, 0, dst, dstStep, 0, region.top, region, hIndex, hTable);
    BorderColumn(source, 0, dst, dstStep, 0, region.left, region, rowIndices, vTable);
    BorderColumn(source, source.width - 1, dst, dstStep, region.width - region.right, region.right,
                 region, rowIndices, vTable);
    BorderStrip(source, source.height - 1, dst, dstStep, region.height - region.bottom,
                region.bottom, region, hIndex, hTable);
}

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
