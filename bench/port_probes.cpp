// Built with -mavx2; called only after TrafficFloorSupported().
#include "port_probes.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>

namespace zelk {
namespace bench {

namespace {

// Steps of each probe loop; each step issues kChains independent
// operations of the probed kind, enough to cover any latency up to
// kChains cycles at one per cycle.
constexpr uint64_t kSteps = 2000000;
constexpr int kChains = 12;

// Hides a register's value from the optimizer (see compute_limit.cpp).
#define OPAQUE(v) asm volatile("" : "+x"(v))

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds per cycle, from a chain of dependent additions (one per cycle)
// as long as a probe, run right after it: the clock may change between
// probes, so each probe is set against its own.
double SecondsPerCycle() {
    constexpr uint64_t kAdds = 24000000;  // in steps of eight
    uint64_t x = 0;
    uint64_t n = kAdds / 8;
    const auto start = std::chrono::steady_clock::now();
    asm volatile(
        "1:\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "dec %1\n\tjnz 1b"
        : "+r"(x), "+r"(n)
        :
        : "cc");
    return Seconds(start) / static_cast<double>(kAdds);
}

// The best of a few runs of one probe: operations per cycle.
template <typename Run>
double BestPerCycle(Run run) {
    double best = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double secondsPerStep = Seconds(start) / static_cast<double>(kSteps);
        best = std::max(best, kChains * SecondsPerCycle() / secondsPerStep);
    }
    return best;
}

// Each probe: kChains dependency chains of one operation per step, written
// out as named variables (an array would live in memory) so that the loop
// holds nothing else but its counter.
#define REPEAT12(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11)
#define DECLARE(i, init) __m256i v##i = init;

double MultiplyPerCycle() {
    return BestPerCycle([] {
#define INIT(i) DECLARE(i, _mm256_set1_epi16(static_cast<short>(i + 3)))
        REPEAT12(INIT)
#undef INIT
        const __m256i w = _mm256_set1_epi16(0x0102);
        for (uint64_t n = 0; n < kSteps; ++n) {
#define STEP(i) v##i = _mm256_maddubs_epi16(v##i, w);
            REPEAT12(STEP)
#undef STEP
#define HIDE(i) OPAQUE(v##i);
            REPEAT12(HIDE)
#undef HIDE
        }
    });
}

double ShufflePerCycle() {
    return BestPerCycle([] {
#define INIT(i) DECLARE(i, _mm256_set1_epi8(static_cast<char>(i + 1)))
        REPEAT12(INIT)
#undef INIT
        const __m256i mask = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0,
                                              1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0);
        for (uint64_t n = 0; n < kSteps; ++n) {
#define STEP(i) v##i = _mm256_shuffle_epi8(v##i, mask);
            REPEAT12(STEP)
#undef STEP
#define HIDE(i) OPAQUE(v##i);
            REPEAT12(HIDE)
#undef HIDE
        }
    });
}

// Half multiplies, half shuffles: where the two share pipes, this is
// slower per operation than either alone.
double MixedPerCycle() {
    return BestPerCycle([] {
#define INIT(i) DECLARE(i, _mm256_set1_epi16(static_cast<short>(i + 3)))
        REPEAT12(INIT)
#undef INIT
        const __m256i w = _mm256_set1_epi16(0x0102);
        const __m256i mask = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                              1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        for (uint64_t n = 0; n < kSteps; ++n) {
#define STEP(i) v##i = (i & 1) ? _mm256_shuffle_epi8(v##i, mask) : _mm256_maddubs_epi16(v##i, w);
            REPEAT12(STEP)
#undef STEP
#define HIDE(i) OPAQUE(v##i);
            REPEAT12(HIDE)
#undef HIDE
        }
    });
}

double AddPerCycle() {
    return BestPerCycle([] {
#define INIT(i) DECLARE(i, _mm256_set1_epi16(static_cast<short>(i)))
        REPEAT12(INIT)
#undef INIT
        const __m256i one = _mm256_set1_epi16(1);
        for (uint64_t n = 0; n < kSteps; ++n) {
#define STEP(i) v##i = _mm256_add_epi16(v##i, one);
            REPEAT12(STEP)
#undef STEP
#define HIDE(i) OPAQUE(v##i);
            REPEAT12(HIDE)
#undef HIDE
        }
    });
}

// 32-byte loads from six L1-resident lines, none crossing a line; the
// loaded values are only kept, so only the load unit works.
double LoadPerCycle() {
    alignas(64) static uint8_t lines[64 * 8];
    return BestPerCycle([] {
        const uint8_t* p = lines;
        for (uint64_t n = 0; n < kSteps; ++n) {
            asm volatile("" : "+r"(p));  // the loads stay in the loop
#define STEP(i) __m256i v##i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * (i)));
            REPEAT12(STEP)
#undef STEP
#define HIDE(i) OPAQUE(v##i);
            REPEAT12(HIDE)
#undef HIDE
        }
    });
}

double StorePerCycle() {
    alignas(64) static uint8_t lines[64 * 8];
    return BestPerCycle([] {
        uint8_t* p = lines;
        __m256i v = _mm256_set1_epi8(1);
        OPAQUE(v);
        for (uint64_t n = 0; n < kSteps; ++n) {
            asm volatile("" : "+r"(p));
#define STEP(i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32 * (i)), v);
            REPEAT12(STEP)
#undef STEP
        }
    });
}

#undef DECLARE
#undef REPEAT12
#undef OPAQUE

}  // namespace

PortThroughput MeasurePortThroughput() {
    PortThroughput t;
    t.multiply = MultiplyPerCycle();
    t.shuffle = ShufflePerCycle();
    t.multiplyShuffle = MixedPerCycle();
    t.add = AddPerCycle();
    t.load = LoadPerCycle();
    t.store = StorePerCycle();
    return t;
}

}  // namespace bench
}  // namespace zelk
