// Row kernels of the float tiers. Tier 1 works in SSE single precision and
// rounds the product, then the sum. Tier 0 evaluates the same expressions as
// doubles: on the x87 unit of the 32-bit builds they stay in registers at the
// host's precision (53 bits on Windows) until stored, which at 53 bits equals
// rounding each operation to double; on x86-64 they are SSE doubles.
#include "common/tier_unit.h"

#include <math.h>

#include "resize/linear_common.h"
#include "resize/linear_routines.h"

#if ZELK_HAS_SSE2
#include <emmintrin.h>
#endif

namespace zelk {
namespace ZELK_TIER {

namespace {

#if ZELK_HAS_SSE2

static inline float BlendSingle(float left, float difference, float fraction) {
    const float product = difference * fraction;
    return product + left;
}

// Converts with the rounding mode of MXCSR, as cvtss2si does.
static inline uint8_t RoundSingleToByte(float v) {
    return ClampToByte(_mm_cvtss_si32(_mm_set_ss(v)));
}

static inline bool Overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes) {
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a);
    const uintptr_t b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + bBytes && b0 < a0 + aBytes;
}

static inline uint8_t VerticalValue(float upper, float lower, float fraction) {
    return RoundSingleToByte(BlendSingle(upper, lower - upper, fraction));
}

// Twofold reduction, every fraction 0.5: both blends above are then exact
// (differences of small integers or half-integers, halved, and added back),
// so the vertical value is exactly (a + b + c + d) / 4 of the four source
// bytes. The integer sum converted to float and scaled by 0.25 is the same
// float, and cvtps2dq converts it with the MXCSR mode as cvtss2si does.
static inline __m128i TwofoldValues(__m128i sums) {
    return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(0.25f)));
}

// 16-bit sums of the upper and lower rows' bytes, for 16 bytes of each.
static inline void SumRows(const uint8_t* upper, const uint8_t* lower, __m128i* low,
                           __m128i* high) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
    *low = _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero));
    *high = _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero));
}

// Lane m + the lane three further on (the same channel of the right pixel),
// that lane taken from the next register where it lies past this one.
static inline __m128i AddRightPixel(__m128i sums, __m128i next) {
    return _mm_add_epi16(sums, _mm_or_si128(_mm_srli_si128(sums, 6), _mm_slli_si128(next, 10)));
}

// From the 24 lanes of three registers of pixel-pair sums (source values
// 0 to 23 of a 48-byte block half), the 12 that start a pair: lanes 0-2,
// 6-8, 12-14 and 18-20, as 32-bit integers in order.
static inline void PairStarts(__m128i t0, __m128i t1, __m128i t2, __m128i out[3]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 f0 = _mm_castsi128_ps(_mm_unpacklo_epi16(t0, zero));  // lanes 0-3
    const __m128 f1 = _mm_castsi128_ps(_mm_unpackhi_epi16(t0, zero));  // 4-7
    const __m128 f2 = _mm_castsi128_ps(_mm_unpacklo_epi16(t1, zero));  // 8-11
    const __m128 f3 = _mm_castsi128_ps(_mm_unpackhi_epi16(t1, zero));  // 12-15
    const __m128 f4 = _mm_castsi128_ps(_mm_unpacklo_epi16(t2, zero));  // 16-19
    const __m128 f5 = _mm_castsi128_ps(_mm_unpackhi_epi16(t2, zero));  // 20-23
    const __m128 x = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 2, 2, 2));  // 2 2 6 6
    out[0] = _mm_castps_si128(_mm_shuffle_ps(f0, x, _MM_SHUFFLE(2, 1, 1, 0)));  // 0 1 2 6
    const __m128 y = _mm_shuffle_ps(f1, f2, _MM_SHUFFLE(0, 0, 3, 3));           // 7 7 8 8
    out[1] = _mm_castps_si128(_mm_shuffle_ps(y, f3, _MM_SHUFFLE(1, 0, 2, 0)));  // 7 8 12 13
    const __m128 z = _mm_shuffle_ps(f3, f4, _MM_SHUFFLE(2, 2, 2, 2));           // 14 14 18 18
    const __m128 w = _mm_shuffle_ps(f4, f5, _MM_SHUFFLE(0, 0, 3, 3));           // 19 19 20 20
    out[2] = _mm_castps_si128(_mm_shuffle_ps(z, w, _MM_SHUFFLE(2, 1, 2, 0)));   // 14 18 19 20
}

#else

// Converts with the host's rounding mode (round to nearest even by default).
static inline uint8_t RoundDoubleToByte(double v) {
    return ClampToByte(static_cast<int32_t>(lrint(v)));
}

static inline uint8_t VerticalValue(float upper, float lower, float fraction) {
    const double v =
        (static_cast<double>(lower) - static_cast<double>(upper)) * static_cast<double>(fraction) +
        static_cast<double>(upper);
    return RoundDoubleToByte(v);
}

#endif

}  // namespace

void LinearHorizontalPassC3(const uint8_t* row, uint32_t n, const int32_t* columnOffsets,
                            const float* fractions, float* out) {
    for (uint32_t j = 0; j < n; ++j) {
        const uint8_t* p = row + LoadInt32(columnOffsets + j);
        const float f = fractions[j];
        for (int k = 0; k < 3; ++k) {
            const int32_t a = p[k];
            const int32_t d = p[3 + k] - a;
#if ZELK_HAS_SSE2
            out[3 * static_cast<size_t>(j) + k] =
                BlendSingle(static_cast<float>(a), static_cast<float>(d), f);
#else
            out[3 * static_cast<size_t>(j) + k] = static_cast<float>(
                static_cast<double>(d) * static_cast<double>(f) + static_cast<double>(a));
#endif
        }
    }
}

void LinearVerticalPass(uint8_t* dst, uint32_t count, float weight, const float* upper,
                        const float* lower) {
    uint32_t m = 0;
#if ZELK_HAS_SSE2
    // The vector path needs the upper row aligned after a few scalar values
    // and a destination apart from both row buffers.
    const uintptr_t upperAddress = reinterpret_cast<uintptr_t>(upper);
    const uint32_t lead = static_cast<uint32_t>(((16u - (upperAddress & 15u)) & 15u) / 4u);
    const size_t rowBytes = 4 * static_cast<size_t>(count);
    const bool vectorPath = !Overlaps(dst, count, upper, rowBytes) &&
                            !Overlaps(dst, count, lower, rowBytes) && (upperAddress & 3u) == 0 &&
                            count >= 16 + lead;
    if (vectorPath) {
        for (; m < lead; ++m) dst[m] = VerticalValue(upper[m], lower[m], weight);
        const __m128 f = _mm_set1_ps(weight);
        for (; m + 16 <= count; m += 16) {
            __m128i words[2];
            for (int half = 0; half < 2; ++half) {
                __m128i quads[2];
                for (int q = 0; q < 2; ++q) {
                    const uint32_t at = m + 8 * half + 4 * q;
                    const __m128 t = _mm_load_ps(upper + at);
                    const __m128 b = _mm_loadu_ps(lower + at);
                    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, t), f), t);
                    quads[q] = _mm_cvtps_epi32(v);
                }
                words[half] = _mm_packs_epi32(quads[0], quads[1]);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + m),
                             _mm_packus_epi16(words[0], words[1]));
        }
    }
#endif
    for (; m < count; ++m) dst[m] = VerticalValue(upper[m], lower[m], weight);
}

#if ZELK_HAS_SSE2
void LinearReduceTwofoldC3(uint8_t* dst, uint32_t n, const uint8_t* upper, const uint8_t* lower) {
    uint32_t j = 0;
    // Eight pixels from 48 source bytes of each row.
    for (; j + 8 <= n; j += 8) {
        const uint8_t* u = upper + 6 * static_cast<size_t>(j);
        const uint8_t* l = lower + 6 * static_cast<size_t>(j);
        __m128i s[7];
        SumRows(u, l, &s[0], &s[1]);
        SumRows(u + 16, l + 16, &s[2], &s[3]);
        SumRows(u + 32, l + 32, &s[4], &s[5]);
        s[6] = _mm_setzero_si128();  // the lanes it would feed are not used
        __m128i t[6];
        for (int q = 0; q < 6; ++q) t[q] = AddRightPixel(s[q], s[q + 1]);
        __m128i sums[6];
        PairStarts(t[0], t[1], t[2], sums);
        PairStarts(t[3], t[4], t[5], sums + 3);
        __m128i v[6];
        for (int q = 0; q < 6; ++q) v[q] = TwofoldValues(sums[q]);
        const __m128i w0 = _mm_packs_epi32(v[0], v[1]);
        const __m128i w1 = _mm_packs_epi32(v[2], v[3]);
        const __m128i w2 = _mm_packs_epi32(v[4], v[5]);
        uint8_t* out = dst + 3 * static_cast<size_t>(j);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w0, w1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(w2, w2));
    }
    for (; j < n; ++j) {
        const uint8_t* u = upper + 6 * static_cast<size_t>(j);
        const uint8_t* l = lower + 6 * static_cast<size_t>(j);
        for (int k = 0; k < 3; ++k) {
            const float sum = static_cast<float>(u[k] + u[3 + k] + l[k] + l[3 + k]);
            dst[3 * static_cast<size_t>(j) + k] = RoundSingleToByte(sum * 0.25f);
        }
    }
}
#endif

}  // namespace ZELK_TIER
}  // namespace zelk
