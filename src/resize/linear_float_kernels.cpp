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

}  // namespace ZELK_TIER
}  // namespace zelk
