// The fixed-tap sweeps of the fixed-point tiers (LinearTapPlan,
// LinearTapRows): ratios whose weights are whole multiples of 16384 / U
// across and 16384 / V down, U * V <= 64, turn the two passes into one
// 4-tap sum per destination byte with constant byte weights.
//
// Why it is exact. With e = (16384 / U) * u1 and 16384 - e = (16384 / U) *
// u0 (u0 + u1 = U), the horizontal value (a * (16384 - e) + b * e + 128) >> 8
// is ((16384 / U) * t + 128) >> 8 with t = u0 * a + u1 * b, and as 16384 / U
// is a multiple of 256 (U <= 64) the 128 never carries: it is (64 / U) * t,
// no rounding at all. Down, with e = (16384 / V) * v1 and the upper row's
// weight (16384 / V) * v0 (v0 + v1 = V), the byte (T * (16384 - e) + B * e
// + 2^19) >> 20 becomes (2^20 / (U * V) * S + 2^19) >> 20 with S = v0 * t +
// v1 * t', that is floor((S + U * V / 2) / (U * V)), which is pmulhrsw(S,
// 2^15 / (U * V)) = floor((S * 2^15 / (U * V) + 2^14) / 2^15). S is a sum of
// four bytes with whole weights totalling U * V, at most 255 * 64 = 16320,
// so it and each half of it, pmaddubsw of a row's byte pairs with the
// weights (v * u0, v * u1) (at most 64, a signed byte), fit 16 bits without
// saturating; the result is at most 255. So per destination row and
// register one addition and one pmulhrsw, and per source row one pmaddubsw
// for each weight its rows give it: at 3:2 (quarters both ways) a chain's
// middle row weighs 1 in both of its rows and the outer rows 3, so the
// three source rows take one pmaddubsw each.
//
// The byte pairs of a register's eight values per 128-bit lane lie within
// one 16-byte window of the source row at a fixed distance from the
// block's first pair; one pshufb per lane gathers them. At AVX2 a register
// holds lanes (0, 2), (1, 3) and (4, 5) of a block of sixteen columns, so
// that vpackuswb of the first two lands in memory order.
#include "common/tier_unit.h"

#include <immintrin.h>

#include <utility>

#include "resize/linear_common.h"
#include "resize/linear_fixed_common.h"
#include "resize/linear_routines.h"

#if !ZELK_HAS_PSHUFB || ZELK_LINEAR_FLOAT_TIER
#error "the fixed-tap sweeps are fixed-point code, built at the ssse3 to avx2 tiers"
#endif

namespace zelk {
namespace ZELK_TIER {

namespace {

#if ZELK_HAS_AVX2
constexpr uint32_t kLanes = 2;  // 128-bit lanes per register
using TapVector = __m256i;
#else
constexpr uint32_t kLanes = 1;
using TapVector = __m128i;
#endif
constexpr uint32_t kBlockColumns = 8 * kLanes;

// The block value group (eight values) each lane of each register holds.
constexpr uint32_t kLaneGroup[kLinearTapRegisters][2] = {
#if ZELK_HAS_AVX2
    {0, 2}, {1, 3}, {4, 5}
#else
    {0, 0}, {1, 1}, {2, 2}
#endif
};

// The smallest power of two from 2 to 64 that every weight is a whole
// multiple of 16384 / it of; 0 when there is none.
uint32_t WeightUnit(const int16_t* weights, size_t count, size_t stride) {
    for (uint32_t unit = 2; unit <= 64; unit *= 2) {
        const int32_t quantum = kLinearWeightOne / static_cast<int32_t>(unit);
        size_t m = 0;
        while (m < count && weights[m * stride] % quantum == 0) ++m;
        if (m == count) return unit;
    }
    return 0;
}

// Columns j and j - kBlockColumns: the same weights, and always the same
// number of source bytes apart.
bool RepeatsEachBlock(const int32_t* columnOffsets, const int16_t* weightPairs, uint32_t count) {
    if (count <= kBlockColumns) return true;  // one block: nothing to compare
    const int64_t shift =
        static_cast<int64_t>(LoadInt32(columnOffsets + kBlockColumns)) - LoadInt32(columnOffsets);
    for (uint32_t j = kBlockColumns; j < count; ++j) {
        if (static_cast<int64_t>(LoadInt32(columnOffsets + j)) -
                    LoadInt32(columnOffsets + j - kBlockColumns) !=
                shift ||
            weightPairs[2 * j + 1] != weightPairs[2 * (j - kBlockColumns) + 1]) {
            return false;
        }
    }
    return true;
}

// One lane's window and pshufb pattern (PlanValueGroup) and its values'
// byte weights (u0, u1): their columns' weights in units of quantum.
bool PlanLane(const int32_t* columnOffsets, const int16_t* weightPairs, uint32_t group,
              uint32_t quantum, int32_t* offset, uint8_t* mask, uint8_t* taps, int64_t* reach) {
    if (!PlanValueGroup(columnOffsets, group, offset, mask, reach)) return false;
    for (uint32_t t = 0; t < 8; ++t) {
        const uint32_t column = (8 * group + t) / 3;
        taps[2 * t] = static_cast<uint8_t>(weightPairs[2 * column] / static_cast<int32_t>(quantum));
        taps[2 * t + 1] =
            static_cast<uint8_t>(weightPairs[2 * column + 1] / static_cast<int32_t>(quantum));
    }
    return true;
}

// The register width's own form of each operation.
#if ZELK_HAS_AVX2
#define ZELK_TAP_OP(name) _mm256_##name
#else
#define ZELK_TAP_OP(name) _mm_##name
#endif
static inline TapVector Shuffle(TapVector v, TapVector mask) {
    return ZELK_TAP_OP(shuffle_epi8)(v, mask);
}
static inline TapVector MultiplyAdd(TapVector pairs, TapVector w) {
    return ZELK_TAP_OP(maddubs_epi16)(pairs, w);
}
static inline TapVector Add(TapVector a, TapVector b) { return ZELK_TAP_OP(add_epi16)(a, b); }
static inline TapVector RoundShift(TapVector s, TapVector k) {
    return ZELK_TAP_OP(mulhrs_epi16)(s, k);
}
static inline TapVector Splat(int16_t v) { return ZELK_TAP_OP(set1_epi16)(v); }
static inline TapVector Scale(TapVector taps, int16_t v) {
    return ZELK_TAP_OP(mullo_epi16)(taps, Splat(v));
}
#undef ZELK_TAP_OP

#if ZELK_HAS_AVX2
static inline TapVector LoadTapVector(const uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// A register's two windows: broadcast each 16-byte window to both lanes and
// take the high lane of the second, which keeps the join off the shuffle
// unit (two loads and a blend instead of a load and an insert).
static inline TapVector LoadWindows(const uint8_t* base, const int32_t* offsets) {
    const __m256i low = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offsets[0])));
    const __m256i high = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offsets[1])));
    return _mm256_blend_epi32(low, high, 0xF0);
}

// A block's 48 bytes of one row: the first two registers pack into 32
// bytes in memory order, the third's two lanes are joined by one permute.
static inline void StoreBlock(uint8_t* out, const TapVector* v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(v[0], v[1]));
    const __m256i last = _mm256_permute4x64_epi64(_mm256_packus_epi16(v[2], v[2]), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_castsi256_si128(last));
}
#else
static inline TapVector LoadTapVector(const uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

static inline TapVector LoadWindows(const uint8_t* base, const int32_t* offsets) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offsets[0]));
}

// A block's 24 bytes of one row.
static inline void StoreBlock(uint8_t* out, const TapVector* v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v[0], v[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v[2], v[2]));
}
#endif

// Where a block's windows lie: each register's window starts (one per
// lane) from the block's first pair, and the bytes to the next block.
struct TapLayout {
    int32_t laneOffsets[kLinearTapRegisters][2];
    int32_t blockBytes;
};

// The layout of every 3:2 interior whose first column is even (one that
// starts on an odd column has a value group spanning 17 source bytes, and
// no plan): the same whatever the image, so the sweep takes it as
// constants, immediate displacements of the window loads. With the
// displacements in registers the 32-bit builds, which have seven general
// registers for them and the five row pointers, read them from the stack
// with every window.
#if ZELK_HAS_AVX2
constexpr TapLayout kThreeToTwo = {{{0, 22}, {11, 36}, {47, 58}}, 72};
#else
constexpr TapLayout kThreeToTwo = {{{0, 0}, {11, 0}, {22, 0}}, 36};
#endif
constexpr int kPlannedLayout = -1;  // the plan's own, read at run time
constexpr int kThreeToTwoLayout = 0;

// Whether the plan has the kThreeToTwo layout.
bool HasThreeToTwoLayout(const LinearTapPlan* plan) {
    bool same = plan->blockBytes == kThreeToTwo.blockBytes;
    for (uint32_t r = 0; r < kLinearTapRegisters; ++r) {
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            same = same && plan->laneOffsets[r][lane] == kThreeToTwo.laneOffsets[r][lane];
        }
    }
    return same;
}

#if defined(__i386__)
// A block row's first two registers and its last one, stored apart
// (StoreBlock's two halves).
static inline void StoreLeadingPair(uint8_t* out, const TapVector* v) {
#if ZELK_HAS_AVX2
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(v[0], v[1]));
#else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v[0], v[1]));
#endif
}

// Keeps v in a register: a mask that three shuffles use is read once, not
// folded into each of them as a memory operand.
static inline void InRegister(TapVector* v) { __asm__("" : "+x"(*v)); }

// Register r's windows of the 3:2 layout with one register: at AVX2 the
// high lane's window is the top half of the 32 bytes that end with it,
// blended in from memory. Those 32 bytes start inside the block (at its
// bytes 6, 20 and 42), on bytes its other windows read anyway.
static inline TapVector ThreeToTwoWindows(const uint8_t* base, uint32_t r) {
#if ZELK_HAS_AVX2
    static_assert(kThreeToTwo.laneOffsets[0][1] - 16 >= 0, "a window load before the block");
    const int32_t* lanes = kThreeToTwo.laneOffsets[r];
    const __m256i low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + lanes[0])));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + lanes[1] - 16));
    return _mm256_blend_epi32(low, high, 0xF0);
#else
    return LoadWindows(base, kThreeToTwo.laneOffsets[r]);
#endif
}

static inline void StoreLast(uint8_t* out, TapVector v) {
#if ZELK_HAS_AVX2
    const __m256i last = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_castsi256_si128(last));
#else
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v, v));
#endif
}
#endif

// Register r's byte pairs of the block whose first pair is at base.
template <int kLayout>
static inline TapVector Pairs(const uint8_t* base, const TapLayout& planned, uint32_t r,
                              TapVector mask) {
    const TapLayout& layout = kLayout == kPlannedLayout ? planned : kThreeToTwo;
    return Shuffle(LoadWindows(base, layout.laneOffsets[r]), mask);
}

// A row's weight v1 in units of 1/V.
static inline int16_t RowTap(const LinearTapPlan* plan, int16_t e) {
    return static_cast<int16_t>(e / (kLinearWeightOne / static_cast<int32_t>(plan->rowUnit)));
}

// Every other block of a sweep prefetches as many lines of each row as two
// blocks read (at 3:2 72 source bytes at the 128-bit tiers, 144 at AVX2:
// two lines, three), none past the last planned pair: at the 128-bit tiers
// those under its columns in the rows the next sweep reads; at AVX2 those
// kAheadBytes further on in this sweep's rows (displacements of its row
// pointers), and where they would lie past the last pair, the next sweep's
// first ones. At 1920x1080 to 1280x720 that took 30-35% less time cold and
// the same hot (25-40% less cold and 3-5% more hot in the 32-bit builds,
// whose block loop its spilled registers make bound by loads); the next
// sweep's rows under the block, as below AVX2, gained as much cold but cost
// 2-5% hot.
constexpr int32_t kAheadLines = ZELK_HAS_AVX2 ? 3 : 2;
constexpr int32_t kAheadBytes = ZELK_HAS_AVX2 ? 2048 : 0;
// The lines kAheadBytes on span this many bytes past a block's start.
constexpr int32_t kAheadReach = kAheadBytes + 64 * (kAheadLines - 1);

struct SweepAhead {
    int32_t first;     // the sweep's first pair, as an offset into its rows
    int32_t lastPair;  // its last planned pair
    uint32_t within;   // blocks whose lines kAheadBytes on lie at or before lastPair
    bool nextSweep;    // the rows the next sweep reads are known
};

SweepAhead PlanSweepAhead(const int32_t* columnOffsets, uint32_t blocks, size_t blockBytes,
                          const LinearTapRows* rows) {
    SweepAhead ahead;
    ahead.first = LoadInt32(columnOffsets);
    ahead.lastPair = LoadInt32(columnOffsets + kBlockColumns * static_cast<size_t>(blocks) - 1);
    ahead.nextSweep = rows->ahead[0] != nullptr;
    ahead.within = 0;
    while (kAheadBytes > 0 && ahead.within < blocks &&
           ahead.first + static_cast<int64_t>(ahead.within * blockBytes) + kAheadReach <=
               ahead.lastPair) {
        ++ahead.within;
    }
    return ahead;
}

// The prefetches before block b (an even one) of a sweep whose rows' block
// starts are upper, lower and, in a chain (kChain), next. Always inlined,
// for the reason PrefetchUnder is.
template <bool kChain>
inline __attribute__((always_inline)) void PrefetchAhead(const SweepAhead& ahead, uint32_t b, size_t blockBytes,
                          const uint8_t* upper, const uint8_t* lower, const uint8_t* next,
                          const LinearTapRows* rows) {
    if (b < ahead.within) {
        for (int32_t line = 0; line < kAheadLines; ++line) {
            const int32_t at = kAheadBytes + 64 * line;
            _mm_prefetch(reinterpret_cast<const char*>(upper + at), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(lower + at), _MM_HINT_T0);
            if (kChain) _mm_prefetch(reinterpret_cast<const char*>(next + at), _MM_HINT_T0);
        }
    } else if (ahead.nextSweep) {
        const int32_t at = ahead.first + static_cast<int32_t>(b * blockBytes);
        const int32_t past = at + kAheadBytes - ahead.lastPair;
        const int32_t there = kAheadBytes == 0 ? at : past > 0 ? ahead.first + past : ahead.first;
        for (int n = 0; n < 3; ++n) {
            if (rows->ahead[n] != nullptr && there <= ahead.lastPair) {
                PrefetchUnder(rows->ahead[n], there, ahead.lastPair, kAheadLines);
            }
        }
    }
}

// The blocks of one sweep: kCount rows on one pair of source rows, or a
// chain (kChain, two rows on three source rows). kShare: the chain's two
// rows weigh its middle row alike (v0 + v1 = V, as at 3:2), and so its outer
// rows alike too: one pmaddubsw of the middle row serves both rows, and two
// weight registers per register of the block the whole sweep.
template <uint32_t kCount, bool kChain, bool kShare, int kLayout>
void TapBlocks(const int32_t* columnOffsets, const LinearTapPlan* plan, const LinearTapRows* rows) {
    constexpr uint32_t kRegisters = kLinearTapRegisters;
    const int16_t rowUnit = static_cast<int16_t>(plan->rowUnit);
    TapVector masks[kRegisters];
    TapVector upperWeights[kCount][kRegisters];
    TapVector lowerWeights[kCount][kRegisters];
    for (uint32_t r = 0; r < kRegisters; ++r) {
        masks[r] = LoadTapVector(plan->masks[r]);
        const TapVector taps = LoadTapVector(plan->taps[r]);
        for (uint32_t q = 0; q < kCount; ++q) {
            const int16_t v = RowTap(plan, rows->weight[q]);
            upperWeights[q][r] = Scale(taps, static_cast<int16_t>(rowUnit - v));
            lowerWeights[q][r] = Scale(taps, v);
        }
    }
    const TapVector k = Splat(static_cast<int16_t>(32768 / (plan->columnUnit * plan->rowUnit)));
    // Everything the loop reads but its windows, in locals: its stores
    // could alias the plan and the rows, which would reload them per block.
    TapLayout planned;
    for (uint32_t r = 0; r < kRegisters; ++r) {
        planned.laneOffsets[r][0] = plan->laneOffsets[r][0];
        planned.laneOffsets[r][1] = plan->laneOffsets[r][1];
    }
    planned.blockBytes = plan->blockBytes;
    const size_t blockBytes = static_cast<size_t>(
        kLayout == kPlannedLayout ? planned.blockBytes : kThreeToTwo.blockBytes);
    uint8_t* dst[kCount];
    for (uint32_t q = 0; q < kCount; ++q) dst[q] = rows->dst[q];
    const int32_t first = LoadInt32(columnOffsets);
    const uint8_t* upper = rows->upper + first;
    const uint8_t* lower = rows->lower + first;
    const uint8_t* next = kChain ? rows->next + first : nullptr;
    const uint32_t blocks = plan->blocks;
    const SweepAhead ahead = PlanSweepAhead(columnOffsets, blocks, blockBytes, rows);
    for (uint32_t b = 0; b < blocks; ++b) {
        if ((b & 1) == 0) PrefetchAhead<kChain>(ahead, b, blockBytes, upper, lower, next, rows);
        TapVector out[kCount][kRegisters];
        for (uint32_t r = 0; r < kRegisters; ++r) {
            const TapVector top = Pairs<kLayout>(upper, planned, r, masks[r]);
            const TapVector bottom = Pairs<kLayout>(lower, planned, r, masks[r]);
            if (kChain) {
                const TapVector below = Pairs<kLayout>(next, planned, r, masks[r]);
                const TapVector middleFirst = MultiplyAdd(bottom, lowerWeights[0][r]);
                const TapVector middleSecond =
                    kShare ? middleFirst : MultiplyAdd(bottom, upperWeights[1][r]);
                const TapVector outer = kShare ? upperWeights[0][r] : lowerWeights[1][r];
                out[0][r] = RoundShift(Add(MultiplyAdd(top, upperWeights[0][r]), middleFirst), k);
                out[1][r] = RoundShift(Add(middleSecond, MultiplyAdd(below, outer)), k);
            } else {
                for (uint32_t q = 0; q < kCount; ++q) {
                    out[q][r] = RoundShift(Add(MultiplyAdd(top, upperWeights[q][r]),
                                               MultiplyAdd(bottom, lowerWeights[q][r])),
                                           k);
                }
            }
        }
        for (uint32_t q = 0; q < kCount; ++q) {
            StoreBlock(dst[q], out[q]);
            dst[q] += 3 * kBlockColumns;
        }
        upper += blockBytes;
        lower += blockBytes;
        if (kChain) next += blockBytes;
    }
}

#if defined(__i386__)
// 32-bit builds: every value's pair with its larger weight first, which
// changes no sum. At 3:2 every value then weighs (3, 1), so one weight
// register per row serves a whole block (TapChainThreeToTwo).
void LargerWeightFirst(uint8_t* mask, uint8_t* taps) {
    for (uint32_t t = 0; t < 8; ++t) {
        if (taps[2 * t] < taps[2 * t + 1]) {
            std::swap(mask[2 * t], mask[2 * t + 1]);
            std::swap(taps[2 * t], taps[2 * t + 1]);
        }
    }
}

// Whether every value of the plan weighs the same pair (u0, u1): per call,
// so in three compares.
bool HasUniformTaps(const LinearTapPlan* plan) {
    const int16_t pair = static_cast<int16_t>(plan->taps[0][0] | plan->taps[0][1] << 8);
    bool same = true;
    for (uint32_t r = 0; r < kLinearTapRegisters; ++r) {
#if ZELK_HAS_AVX2
        const __m256i equal = _mm256_cmpeq_epi16(LoadTapVector(plan->taps[r]), Splat(pair));
        same = same && _mm256_movemask_epi8(equal) == -1;
#else
        const __m128i equal = _mm_cmpeq_epi16(LoadTapVector(plan->taps[r]), Splat(pair));
        same = same && _mm_movemask_epi8(equal) == 0xFFFF;
#endif
    }
    return same;
}

// The 3:2 chain of the 32-bit builds, whose eight vector registers cannot
// hold the general sweep's ten constants (three masks, six weights and the
// rounding multiplier) beside its work, so that it spilled and reloaded
// them (29 loads a block against 20). With uniform taps it keeps three
// (the outer rows' weights, the middle row's, the multiplier), reads each
// register's mask once a block from the plan, and stores the first 32 (16)
// bytes of both rows as soon as their two registers are done, so that no
// result waits in a register for the third.
void TapChainThreeToTwo(const int32_t* columnOffsets, const LinearTapPlan* plan,
                        const LinearTapRows* rows) {
    const TapVector taps = LoadTapVector(plan->taps[0]);
    const int16_t v = RowTap(plan, rows->weight[0]);
    const TapVector middle = Scale(taps, v);
    const TapVector outer = Scale(taps, static_cast<int16_t>(plan->rowUnit - v));
    const TapVector k = Splat(static_cast<int16_t>(32768 / (plan->columnUnit * plan->rowUnit)));
    uint8_t* first = rows->dst[0];
    uint8_t* second = rows->dst[1];
    const int32_t start = LoadInt32(columnOffsets);
    const uint8_t* upper = rows->upper + start;
    const uint8_t* lower = rows->lower + start;
    const uint8_t* next = rows->next + start;
    const uint32_t blocks = plan->blocks;
    const SweepAhead ahead = PlanSweepAhead(columnOffsets, blocks, kThreeToTwo.blockBytes, rows);
    for (uint32_t b = 0; b < blocks; ++b) {
        if ((b & 1) == 0) {
            PrefetchAhead<true>(ahead, b, kThreeToTwo.blockBytes, upper, lower, next, rows);
        }
        TapVector top[kLinearTapRegisters];
        TapVector bottom[kLinearTapRegisters];
        for (uint32_t r = 0; r < kLinearTapRegisters; ++r) {
            TapVector mask = LoadTapVector(plan->masks[r]);
            InRegister(&mask);
            const TapVector shared = MultiplyAdd(Shuffle(ThreeToTwoWindows(lower, r), mask), middle);
            top[r] = RoundShift(
                Add(MultiplyAdd(Shuffle(ThreeToTwoWindows(upper, r), mask), outer), shared), k);
            if (r == 1) StoreLeadingPair(first, top);
            bottom[r] = RoundShift(
                Add(shared, MultiplyAdd(Shuffle(ThreeToTwoWindows(next, r), mask), outer)), k);
            if (r == 1) StoreLeadingPair(second, bottom);
        }
        StoreLast(first, top[2]);
        StoreLast(second, bottom[2]);
        first += 3 * kBlockColumns;
        second += 3 * kBlockColumns;
        upper += kThreeToTwo.blockBytes;
        lower += kThreeToTwo.blockBytes;
        next += kThreeToTwo.blockBytes;
    }
}
#endif

}  // namespace

void PlanLinearTaps(const int32_t* columnOffsets, const int16_t* weightPairs, uint32_t n,
                    int64_t rowBytes, const int16_t* vWeights, int32_t height,
                    LinearTapPlan* plan) {
    plan->blockColumns = kBlockColumns;
    plan->blocks = 0;
    if (n < kBlockColumns || height <= 0) return;
    const uint32_t columnUnit = WeightUnit(weightPairs + 1, kBlockColumns, 2);
    const uint32_t rowUnit = WeightUnit(vWeights, static_cast<size_t>(height), 1);
    if (columnUnit == 0 || rowUnit == 0 || columnUnit * rowUnit > 64) return;
    const uint32_t whole = n / kBlockColumns;
    if (!RepeatsEachBlock(columnOffsets, weightPairs, whole * kBlockColumns)) return;
    const uint32_t quantum = kLinearWeightOne / columnUnit;
    int64_t reach = 0;
    for (uint32_t r = 0; r < kLinearTapRegisters; ++r) {
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            if (!PlanLane(columnOffsets, weightPairs, kLaneGroup[r][lane], quantum,
                          &plan->laneOffsets[r][lane], plan->masks[r] + 16 * lane,
                          plan->taps[r] + 16 * lane, &reach)) {
                return;
            }
#if defined(__i386__)
            LargerWeightFirst(plan->masks[r] + 16 * lane, plan->taps[r] + 16 * lane);
#endif
        }
    }
    plan->columnUnit = columnUnit;
    plan->rowUnit = rowUnit;
    plan->blockBytes = whole > 1 ? LoadInt32(columnOffsets + kBlockColumns) - LoadInt32(columnOffsets) : 0;
    uint32_t blocks = 0;
    while (blocks < whole &&
           LoadInt32(columnOffsets + blocks * static_cast<size_t>(kBlockColumns)) + reach <=
               rowBytes) {
        ++blocks;
    }
    plan->blocks = blocks;
}

void LinearTapRowsC3(const int32_t* columnOffsets, const LinearTapPlan* plan,
                     const LinearTapRows* rows) {
    if (rows->next != nullptr) {
        const int32_t v0 = RowTap(plan, rows->weight[0]);
        const int32_t v1 = RowTap(plan, rows->weight[1]);
        if (v0 + v1 != static_cast<int32_t>(plan->rowUnit)) {
            TapBlocks<2, true, false, kPlannedLayout>(columnOffsets, plan, rows);
            return;
        }
        if (HasThreeToTwoLayout(plan)) {
#if defined(__i386__)
            if (HasUniformTaps(plan)) {
                TapChainThreeToTwo(columnOffsets, plan, rows);
                return;
            }
#endif
            TapBlocks<2, true, true, kThreeToTwoLayout>(columnOffsets, plan, rows);
        } else {
            TapBlocks<2, true, true, kPlannedLayout>(columnOffsets, plan, rows);
        }
        return;
    }
    switch (rows->count) {
        case 1:
            TapBlocks<1, false, false, kPlannedLayout>(columnOffsets, plan, rows);
            break;
        case 2:
            TapBlocks<2, false, false, kPlannedLayout>(columnOffsets, plan, rows);
            break;
        case 3:
            TapBlocks<3, false, false, kPlannedLayout>(columnOffsets, plan, rows);
            break;
        default:
            TapBlocks<4, false, false, kPlannedLayout>(columnOffsets, plan, rows);
            break;
    }
}

}  // namespace ZELK_TIER
}  // namespace zelk
