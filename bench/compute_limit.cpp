#include "compute_limit.h"

#include <immintrin.h>

#include <chrono>
#include <cmath>

namespace zelk {
namespace bench {

namespace {

// Hides a register's value from the optimizer at no cost: the compiler
// must assume it changed, so no operation on it can be hoisted or merged.
#define OPAQUE(v) asm volatile("" : "+x"(v))

// One horizontal block: gather the (a, b) byte pairs of sixteen values,
// 64a and 64(b - a) by two multiply-adds, 64a + pmulhrsw(64d, 2e).
static inline __m256i Horizontal(__m256i window, __m256i mask, __m256i twiceE, __m256i c40,
                                 __m256i c40c0) {
    const __m256i pairs = _mm256_shuffle_epi8(window, mask);
    const __m256i scaled = _mm256_maddubs_epi16(pairs, c40);
    const __m256i delta = _mm256_maddubs_epi16(pairs, c40c0);
    return _mm256_add_epi16(scaled, _mm256_mulhrs_epi16(delta, twiceE));
}

// One vertical block of sixteen values: (T + pmulhw(D, 4e) + 32) >> 6, the
// rounding shift as pmulhrsw by 512.
static inline __m256i Vertical(__m256i t, __m256i b, __m256i fourE, __m256i c512) {
    const __m256i d = _mm256_sub_epi16(b, t);
    const __m256i q = _mm256_mulhi_epi16(d, fourE);
    return _mm256_mulhrs_epi16(_mm256_add_epi16(t, q), c512);
}

}  // namespace

LinearWork CountLinearWork(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    (void)srcWidth;
    const double ratio = static_cast<double>(srcHeight) / dstHeight;
    uint64_t passes = 0;
    uint64_t rows = 0;
    long prev = -2;
    for (int i = 0; i < dstHeight; ++i) {
        const double coordinate = (i + 0.5) * ratio - 0.5;
        // Rows outside the interior are border strips, outside this kernel.
        if (coordinate < 0 || coordinate >= srcHeight - 1) continue;
        const long r = static_cast<long>(std::floor(coordinate));
        if (r != prev) passes += (r == prev + 1) ? 1 : 2;
        prev = r;
        ++rows;
    }
    const uint64_t values = 3ull * static_cast<uint64_t>(dstWidth);
    return {passes * values / 16, rows * values / 16};
}

uint32_t RunLinearArithmetic(const LinearWork& work) {
    const __m256i c40 = _mm256_set1_epi16(0x0040);
    const __m256i c40c0 = _mm256_set1_epi16(0x40C0);
    const __m256i c512 = _mm256_set1_epi16(512);
    __m256i mask = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 13, 14, 0, 3, 1,
                                    4, 2, 5, 6, 9, 7, 10, 8, 11, 12, 15, 13, 14);
    __m256i e = _mm256_set1_epi16(5461);
    __m256i w0 = _mm256_set1_epi8(17), w1 = _mm256_set1_epi8(91), w2 = _mm256_set1_epi8(-3),
            w3 = _mm256_set1_epi8(44);
    // Four independent blocks per step cover the multiplies' latency.
    uint64_t n = work.horizontalBlocks;
    for (; n >= 4; n -= 4) {
        OPAQUE(w0);
        OPAQUE(w1);
        OPAQUE(w2);
        OPAQUE(w3);
        __m256i o0 = Horizontal(w0, mask, e, c40, c40c0);
        __m256i o1 = Horizontal(w1, mask, e, c40, c40c0);
        __m256i o2 = Horizontal(w2, mask, e, c40, c40c0);
        __m256i o3 = Horizontal(w3, mask, e, c40, c40c0);
        OPAQUE(o0);
        OPAQUE(o1);
        OPAQUE(o2);
        OPAQUE(o3);
    }
    __m256i t0 = _mm256_set1_epi16(4000), b0 = _mm256_set1_epi16(9000);
    __m256i t1 = _mm256_set1_epi16(100), b1 = _mm256_set1_epi16(16320);
    __m256i t2 = _mm256_set1_epi16(7000), b2 = _mm256_set1_epi16(70);
    __m256i t3 = _mm256_set1_epi16(12000), b3 = _mm256_set1_epi16(12001);
    n = work.verticalBlocks;
    // Two blocks of sixteen values make one 32-byte destination vector.
    for (; n >= 4; n -= 4) {
        OPAQUE(t0);
        OPAQUE(b0);
        OPAQUE(t1);
        OPAQUE(b1);
        OPAQUE(t2);
        OPAQUE(b2);
        OPAQUE(t3);
        OPAQUE(b3);
        OPAQUE(e);
        __m256i p0 = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(Vertical(t0, b0, e, c512), Vertical(t1, b1, e, c512)), 0xD8);
        __m256i p1 = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(Vertical(t2, b2, e, c512), Vertical(t3, b3, e, c512)), 0xD8);
        OPAQUE(p0);
        OPAQUE(p1);
    }
    OPAQUE(mask);
    return static_cast<uint32_t>(_mm256_extract_epi32(mask, 0));
}

double AddChainSeconds(uint64_t adds) {
    uint64_t x = 0;
    uint64_t n = adds / 8;
    const auto start = std::chrono::steady_clock::now();
    asm volatile(
        "1:\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "dec %1\n\tjnz 1b"
        : "+r"(x), "+r"(n)
        :
        : "cc");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MeasureClockGhz() {
    constexpr uint64_t kAdds = 200000000;
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double ghz = static_cast<double>(kAdds) / AddChainSeconds(kAdds) / 1e9;
        best = ghz > best ? ghz : best;
    }
    return best;
}

#undef OPAQUE

}  // namespace bench
}  // namespace zelk
