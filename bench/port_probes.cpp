// Built with -mavx2; called only after TrafficFloorSupported().
#include "port_probes.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <type_traits>

#include "compute_limit.h"

namespace zelk {
namespace bench {

namespace {

// Steps of each probe loop; each step issues kChains independent
// operations of the probed kind, enough to cover any latency up to
// kChains cycles at one per cycle.
constexpr uint64_t kSteps = 2000000;
constexpr int kChains = 12;
// The chain of additions a probe is timed against: about as long.
constexpr uint64_t kChainAdds = 24000000;

// Hides a register's value from the optimizer (see compute_limit.cpp).
#define OPAQUE(v) asm volatile("" : "+x"(v))

// The best of a few runs of one probe, each set against a chain of
// dependent additions run right after it (the clock may change between
// probes): operations per cycle.
template <typename Run>
double BestPerCycle(Run run) {
    double best = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double secondsPerCycle = AddChainSeconds(kChainAdds) / kChainAdds;
        best = std::max(best, kChains * secondsPerCycle / (seconds / kSteps));
    }
    return best;
}

// kChains dependency chains, written out as named variables (an array would
// live in memory) so that the loop holds nothing else but its counter: each
// step, chain i becomes step(chain i, i), i a constant the step may branch
// on at compile time.
#define REPEAT12(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11)

template <typename Step>
double ChainsPerCycle(Step step) {
    return BestPerCycle([step] {
#define INIT(i) __m256i v##i = _mm256_set1_epi16(static_cast<short>(i + 3));
        REPEAT12(INIT)
#undef INIT
        for (uint64_t n = 0; n < kSteps; ++n) {
#define STEP(i) v##i = step(v##i, std::integral_constant<int, i>());
            REPEAT12(STEP)
#undef STEP
#define HIDE(i) OPAQUE(v##i);
            REPEAT12(HIDE)
#undef HIDE
        }
    });
}

// Operands of the probes, as functions: a vector constant at namespace
// scope would be built with AVX2 instructions before main checks the
// processor.
inline __m256i ByteWeights() { return _mm256_set1_epi16(0x0102); }
inline __m256i Rotate() {
    return _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5,
                            6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0);
}

// 32-byte loads from six L1-resident lines, none crossing a line, or
// stores into them; loaded values are only kept, so only the load or store
// unit works.
alignas(64) uint8_t probeLines[64 * 6];

double LoadPerCycle() {
    return BestPerCycle([] {
        const uint8_t* p = probeLines;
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
    return BestPerCycle([] {
        uint8_t* p = probeLines;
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

#undef REPEAT12
#undef OPAQUE

}  // namespace

PortThroughput MeasurePortThroughput() {
    PortThroughput t;
    t.multiply = ChainsPerCycle([](__m256i v, auto) { return _mm256_maddubs_epi16(v, ByteWeights()); });
    t.shuffle = ChainsPerCycle([](__m256i v, auto) { return _mm256_shuffle_epi8(v, Rotate()); });
    // Half multiplies, half shuffles: where the two share pipes, this is
    // slower per operation than either alone.
    t.multiplyShuffle = ChainsPerCycle([](__m256i v, auto i) {
        return (decltype(i)::value & 1) ? _mm256_shuffle_epi8(v, Rotate())
                                        : _mm256_maddubs_epi16(v, ByteWeights());
    });
    t.add = ChainsPerCycle([](__m256i v, auto) { return _mm256_add_epi16(v, ByteWeights()); });
    t.load = LoadPerCycle();
    t.store = StorePerCycle();
    return t;
}

}  // namespace bench
}  // namespace zelk
