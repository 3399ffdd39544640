// The window and fused sweeps of the AVX2 tier (LinearWindowPlan,
// LinearFusedRows): columns whose source pixels repeat one pattern take
// their byte pairs from 16-byte windows at fixed distances with one
// shuffle per window, and a group of destination rows on one pair of
// source rows (a chain: two groups on three rows) takes both passes in one
// sweep, with the arithmetic of linear_fixed_common.h.
#include "common/tier_unit.h"

#include <immintrin.h>

#include "resize/linear_common.h"
#include "resize/linear_fixed_common.h"
#include "resize/linear_routines.h"

#if !ZELK_HAS_AVX2
#error "the window and fused sweeps are AVX2 code, built at the avx2 tier only"
#endif

namespace zelk {
namespace ZELK_TIER {

namespace {

// Two 16-byte windows of a row, one per 128-bit lane: each broadcast to
// both lanes and the high lane taken from the second, which keeps the join
// off the shuffle unit (two loads and a blend, where a load and an insert
// would take a load and a shuffle).
static inline __m256i LoadWindowPair(const uint8_t* low, const uint8_t* high) {
    return _mm256_blend_epi32(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high))),
        0xF0);
}

// Column j lies period columns after column j - period, always the same
// number of source bytes further on.
static bool RepeatsEvery(const int32_t* columnOffsets, uint32_t count, uint32_t period) {
    const int64_t shift = static_cast<int64_t>(LoadInt32(columnOffsets + period)) -
                          LoadInt32(columnOffsets);
    for (uint32_t j = period; j < count; ++j) {
        if (static_cast<int64_t>(LoadInt32(columnOffsets + j)) -
                LoadInt32(columnOffsets + j - period) !=
            shift) {
            return false;
        }
    }
    return true;
}

// Windows and shuffles of the first block, relative to its first pair;
// false when some run of eight values spans more than 16 source bytes.
// Returns the farthest window end in *reach.
static bool PlanBlockLanes(const int32_t* columnOffsets, LinearWindowPlan* plan, int64_t* reach) {
    const uint32_t lanes = 3 * plan->blockColumns / 8;
    *reach = 0;
    for (uint32_t lane = 0; lane < lanes; ++lane) {
        if (!PlanValueGroup(columnOffsets, lane, &plan->laneOffsets[lane], plan->masks[lane],
                            reach)) {
            return false;
        }
    }
    return true;
}

// Whether the weights from `period` on repeat those before them.
static bool RepeatsWeights(const int16_t* channelWeights, size_t period, size_t count) {
    for (size_t m = period; m < count; ++m) {
        if (channelWeights[m] != channelWeights[m - period]) return false;
    }
    return true;
}

// pmulhrsw(64 * d, 2e) = pmulhrsw(128 * d, e), one addition less per
// sixteen values; 2e fits 16 bits only below 16384.
static void DoubleWeights(int16_t* channelWeights, size_t count, LinearWindowPlan* plan) {
    for (size_t m = 0; m < count; ++m) {
        if (channelWeights[m] >= kLinearWeightOne) return;
    }
    for (size_t m = 0; m < count; ++m) {
        channelWeights[m] = static_cast<int16_t>(2 * channelWeights[m]);
    }
    plan->doubled = 1;
}

// 64 * a + pmulhrsw(64 * d, 2e): HorizontalValues256 with doubled weights.
static inline __m256i HorizontalValuesDoubled256(__m256i pairs, __m256i twiceE) {
    const __m256i scaled = _mm256_maddubs_epi16(pairs, _mm256_set1_epi16(0x0040));
    const __m256i delta = _mm256_maddubs_epi16(pairs, _mm256_set1_epi16(0x40C0));
    return _mm256_add_epi16(scaled, _mm256_mulhrs_epi16(delta, twiceE));
}

// A plan's shuffle masks and window offsets, kRegisters of each, loaded once
// for a block loop, and the bytes from one block's
// first pair to the next one's (the plan only takes columns that repeat so).
template <uint32_t kRegisters>
struct WindowRegisters {
    __m256i masks[kRegisters];
    int32_t low[kRegisters];
    int32_t high[kRegisters];
    int64_t shift;
};

template <uint32_t kRegisters>
static inline WindowRegisters<kRegisters> LoadWindowRegisters(const int32_t* columnOffsets,
                                                              const LinearWindowPlan* plan) {
    WindowRegisters<kRegisters> w;
    w.shift = plan->blocks > 1
                  ? static_cast<int64_t>(LoadInt32(columnOffsets + plan->blockColumns)) -
                        LoadInt32(columnOffsets)
                  : 0;
    for (uint32_t r = 0; r < kRegisters; ++r) {
        w.masks[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan->masks[2 * r]));
        w.low[r] = plan->laneOffsets[2 * r];
        w.high[r] = plan->laneOffsets[2 * r + 1];
    }
    return w;
}

// The horizontal values of window register r of the block whose first pair
// is at base, against its channel weights w.
template <bool kDoubled, uint32_t kRegisters>
static inline __m256i WindowValues(const uint8_t* base, const WindowRegisters<kRegisters>& windows,
                                   uint32_t r, __m256i w) {
    const __m256i pairs = _mm256_shuffle_epi8(
        LoadWindowPair(base + windows.low[r], base + windows.high[r]), windows.masks[r]);
    return kDoubled ? HorizontalValuesDoubled256(pairs, w) : HorizontalValues256(pairs, w);
}

// The plan's blocks, one register of the block at a time: its two window
// displacements, its shuffle pattern, the block-to-block shift and, where
// every block has the same weights (sameWeights), its weights stay in
// registers for the whole row (the plan only takes columns that repeat so),
// and each block reads nothing but its two windows. Taken block by block
// instead, the nine to twelve registers' displacements did not fit the
// general registers and came from the stack with every window.
template <bool kDoubled>
static void WindowBlocks(const uint8_t* row, const int32_t* columnOffsets,
                         const LinearWindowPlan* plan, const int16_t* channelWeights,
                         int16_t* out, const uint8_t* aheadRow) {
    const uint32_t blocks = plan->blocks;
    const uint32_t registers = 3 * plan->blockColumns / 16;
    const int64_t shift =
        blocks > 1 ? static_cast<int64_t>(LoadInt32(columnOffsets + plan->blockColumns)) -
                         LoadInt32(columnOffsets)
                   : 0;
    const uint8_t* first = row + LoadInt32(columnOffsets);
    const bool same = plan->sameWeights == 1;
    // The lines of aheadRow under the blocks, a share before each register:
    // a register reads the row once, block by block, so its first pass
    // waits on every line of a row that comes from memory. A cold 1280x720
    // to 1920x1080 took a quarter less time, a hot one the same.
    const int32_t from = LoadInt32(columnOffsets);
    const size_t planned = blocks * static_cast<size_t>(plan->blockColumns);
    const int32_t last = blocks > 0 ? LoadInt32(columnOffsets + planned - 1) : from;
    const uint32_t lines = static_cast<uint32_t>(last - from) / 64 + 1;
    for (uint32_t r = 0; r < registers; ++r) {
        if (aheadRow != nullptr) {
            for (uint32_t k = lines * r / registers; k < lines * (r + 1) / registers; ++k) {
                _mm_prefetch(reinterpret_cast<const char*>(aheadRow + from + 64 * k), _MM_HINT_T0);
            }
        }
        const __m256i mask =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan->masks[2 * r]));
        const int32_t low = plan->laneOffsets[2 * r];
        const int32_t high = plan->laneOffsets[2 * r + 1];
        const __m256i* e = reinterpret_cast<const __m256i*>(channelWeights) + r;
        __m256i* o = reinterpret_cast<__m256i*>(out) + r;
        const uint8_t* base = first;
        if (same) {
            const __m256i w = _mm256_loadu_si256(e);
#pragma GCC unroll 2
            for (uint32_t b = 0; b < blocks; ++b) {
                const __m256i pairs =
                    _mm256_shuffle_epi8(LoadWindowPair(base + low, base + high), mask);
                _mm256_storeu_si256(o, kDoubled ? HorizontalValuesDoubled256(pairs, w)
                                                : HorizontalValues256(pairs, w));
                base = OffsetBy(base, shift);
                o += registers;
            }
            continue;
        }
        for (uint32_t b = 0; b < blocks; ++b) {
            const __m256i pairs = _mm256_shuffle_epi8(LoadWindowPair(base + low, base + high), mask);
            const __m256i w = _mm256_loadu_si256(e);
            _mm256_storeu_si256(o, kDoubled ? HorizontalValuesDoubled256(pairs, w)
                                            : HorizontalValues256(pairs, w));
            base = OffsetBy(base, shift);
            e += registers;
            o += registers;
        }
    }
}

// A group row's BlendFactor and base.
struct FusedRowWeight {
    __m256i k;
    bool lowerBase;  // the lower row is the base
};

static inline FusedRowWeight FusedWeight(int32_t e) {
    return {_mm256_set1_epi16(BlendFactor(e)), BlendFromLower(e)};
}

// The blend of BlendFactor, sixteen values.
static inline __m256i FusedVertical(__m256i base, __m256i d, __m256i k) {
    return _mm256_mulhrs_epi16(_mm256_add_epi16(base, _mm256_mulhi_epi16(d, k)),
                               _mm256_set1_epi16(512));
}

static inline void StoreFused48(uint8_t* out, __m256i v0, __m256i v1, __m256i v2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8));
    const __m256i last = _mm256_permute4x64_epi64(_mm256_packus_epi16(v2, v2), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_castsi256_si128(last));
}

// Which row is the base of a chain's two destination rows, fixed for the
// whole sweep: bit 0 set when the first row's is the lower row, bit 1 when
// the second row's is the third row. With the choice made per row at run
// time, the chained sweep took 6-8% longer.
constexpr int kNoChain = -1;

static inline int ChainBases(const LinearFusedRows* rows) {
    return (BlendFromLower(rows->weight[0]) ? 1 : 0) | (BlendFromLower(rows->nextWeight) ? 2 : 0);
}

// kSub runs of sixteen columns per block; masks, window offsets and the
// block-to-block shift loaded once (WindowRegisters). A chain (kChain, its
// bases as above) takes the third row and its destination row too.
template <uint32_t kSub, bool kDoubled, bool kKeepLower, int kChain>
static void FusedWindowBlocks(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                              const int16_t* channelWeights, const LinearFusedRows* rows) {
    constexpr bool kChained = kChain != kNoChain;
    constexpr bool kFirstLower = kChained && (kChain & 1) != 0;
    constexpr bool kSecondLower = kChained && (kChain & 2) != 0;
    constexpr uint32_t kRegisters = 3 * kSub;
    FusedRowWeight weights[kLinearFusedRowsMax];
    const uint32_t count = kChained ? 1 : rows->count;
    for (uint32_t q = 0; q < count; ++q) weights[q] = FusedWeight(rows->weight[q]);
    const __m256i nextK = FusedWeight(kChained ? rows->nextWeight : 0).k;
    const uint32_t blocks = plan->blocks;
    const WindowRegisters<kRegisters> windows =
        LoadWindowRegisters<kRegisters>(columnOffsets, plan);
    const uint8_t* upperBase = rows->upperRow + LoadInt32(columnOffsets);
    const uint8_t* lowerBase = rows->lowerRow + LoadInt32(columnOffsets);
    const uint8_t* nextBase = kChained ? rows->nextRow + LoadInt32(columnOffsets) : nullptr;
    const __m256i* e = reinterpret_cast<const __m256i*>(channelWeights);
    size_t values = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t s = 0; s < kSub; ++s) {
            __m256i t[3];
            __m256i l[3];
            __m256i d[3];
            __m256i n[3];
            __m256i dn[3];
            for (uint32_t m = 0; m < 3; ++m) {
                const uint32_t r = 3 * s + m;
                const __m256i w = _mm256_loadu_si256(e + r);
                l[m] = WindowValues<kDoubled>(lowerBase, windows, r, w);
                t[m] = WindowValues<kDoubled>(upperBase, windows, r, w);
                d[m] = _mm256_sub_epi16(t[m], l[m]);
                if (kChained) {
                    n[m] = WindowValues<kDoubled>(nextBase, windows, r, w);
                    dn[m] = _mm256_sub_epi16(l[m], n[m]);
                }
                if (kKeepLower) {
                    _mm256_storeu_si256(
                        reinterpret_cast<__m256i*>(rows->lowerValues + values + 16 * m),
                        kChained ? n[m] : l[m]);
                }
            }
            if (kChained) {
                const __m256i k = weights[0].k;
                StoreFused48(rows->dst[0] + values,
                             FusedVertical(kFirstLower ? l[0] : t[0], d[0], k),
                             FusedVertical(kFirstLower ? l[1] : t[1], d[1], k),
                             FusedVertical(kFirstLower ? l[2] : t[2], d[2], k));
                StoreFused48(rows->nextDst + values,
                             FusedVertical(kSecondLower ? n[0] : l[0], dn[0], nextK),
                             FusedVertical(kSecondLower ? n[1] : l[1], dn[1], nextK),
                             FusedVertical(kSecondLower ? n[2] : l[2], dn[2], nextK));
            } else {
                for (uint32_t q = 0; q < count; ++q) {
                    const FusedRowWeight& w = weights[q];
                    StoreFused48(rows->dst[q] + values,
                                 FusedVertical(w.lowerBase ? l[0] : t[0], d[0], w.k),
                                 FusedVertical(w.lowerBase ? l[1] : t[1], d[1], w.k),
                                 FusedVertical(w.lowerBase ? l[2] : t[2], d[2], w.k));
                }
            }
            values += 48;
        }
        upperBase = OffsetBy(upperBase, windows.shift);
        lowerBase = OffsetBy(lowerBase, windows.shift);
        if (kChained) nextBase = OffsetBy(nextBase, windows.shift);
        e += kRegisters;
    }
}

template <uint32_t kSub, bool kKeepLower>
static void ChainedWindowBlocks(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                                const int16_t* channelWeights, const LinearFusedRows* rows) {
    switch (ChainBases(rows)) {
        case 0:
            FusedWindowBlocks<kSub, true, kKeepLower, 0>(columnOffsets, plan, channelWeights, rows);
            break;
        case 1:
            FusedWindowBlocks<kSub, true, kKeepLower, 1>(columnOffsets, plan, channelWeights, rows);
            break;
        case 2:
            FusedWindowBlocks<kSub, true, kKeepLower, 2>(columnOffsets, plan, channelWeights, rows);
            break;
        default:
            FusedWindowBlocks<kSub, true, kKeepLower, 3>(columnOffsets, plan, channelWeights, rows);
            break;
    }
}

// Chains come only with doubled weights (see LinearFusedRows).
template <uint32_t kSub, bool kDoubled>
static void FusedWindowsSized(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                              const int16_t* channelWeights, const LinearFusedRows* rows) {
    if (kDoubled && rows->nextRow != nullptr) {
        if (rows->lowerValues != nullptr) {
            ChainedWindowBlocks<kSub, true>(columnOffsets, plan, channelWeights, rows);
        } else {
            ChainedWindowBlocks<kSub, false>(columnOffsets, plan, channelWeights, rows);
        }
    } else if (rows->lowerValues != nullptr) {
        FusedWindowBlocks<kSub, kDoubled, true, kNoChain>(columnOffsets, plan, channelWeights,
                                                          rows);
    } else {
        FusedWindowBlocks<kSub, kDoubled, false, kNoChain>(columnOffsets, plan, channelWeights,
                                                           rows);
    }
}

template <bool kDoubled>
static void FusedWindowsFor(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                            const int16_t* channelWeights, const LinearFusedRows* rows) {
    switch (plan->blockColumns) {
        case 16:
            FusedWindowsSized<1, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
        case 32:
            FusedWindowsSized<2, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
        case 48:
            FusedWindowsSized<3, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
        default:
            FusedWindowsSized<4, kDoubled>(columnOffsets, plan, channelWeights, rows);
            break;
    }
}

}  // namespace

void LinearFusedWindowsC3(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                          const int16_t* channelWeights, const LinearFusedRows* rows) {
    if (plan->doubled == 1) {
        FusedWindowsFor<true>(columnOffsets, plan, channelWeights, rows);
    } else {
        FusedWindowsFor<false>(columnOffsets, plan, channelWeights, rows);
    }
}

void PlanLinearWindows(const int32_t* columnOffsets, uint32_t n, int64_t rowBytes,
                       int16_t* channelWeights, LinearWindowPlan* plan) {
    plan->blockColumns = 0;
    plan->blocks = 0;
    plan->doubled = 0;
    plan->sameWeights = 0;
    for (uint32_t period = 16; period <= 8 * kLinearWindowLanesMax / 3; period += 16) {
        if (n < period) return;
        const uint32_t whole = n / period;
        if (!RepeatsEvery(columnOffsets, whole * period, period)) continue;
        plan->blockColumns = period;
        int64_t reach = 0;
        if (!PlanBlockLanes(columnOffsets, plan, &reach)) return;
        uint32_t blocks = 0;
        while (blocks < whole &&
               LoadInt32(columnOffsets + blocks * static_cast<size_t>(period)) + reach <= rowBytes) {
            ++blocks;
        }
        plan->blocks = blocks;
        if (blocks > 0) DoubleWeights(channelWeights, 3 * static_cast<size_t>(blocks) * period, plan);
        plan->sameWeights = RepeatsWeights(channelWeights, 3 * static_cast<size_t>(period),
                                           3 * static_cast<size_t>(blocks) * period)
                                ? 1
                                : 0;
        return;
    }
}

void LinearHorizontalWindowsC3(const uint8_t* row, const int32_t* columnOffsets,
                               const LinearWindowPlan* plan, const int16_t* channelWeights,
                               int16_t* out, const uint8_t* aheadRow) {
    if (plan->doubled == 1) {
        WindowBlocks<true>(row, columnOffsets, plan, channelWeights, out, aheadRow);
    } else {
        WindowBlocks<false>(row, columnOffsets, plan, channelWeights, out, aheadRow);
    }
}

}  // namespace ZELK_TIER
}  // namespace zelk
