// Internal routines of the bilinear resize, one variant per tier. The float
// tiers (generic, sse2) keep 32-bit float fractions and row buffers; the
// fixed-point tiers (ssse3 to avx2), which need SSSE3's byte shuffles and
// multiply-adds, keep Q14 weights and Q6 row buffers. Each tier's resize
// driver calls only its own tier's variants.
#pragma once

#include <cstdint>

#include "common/tier_list.h"
#include "common/types.h"
#include "resize/resize_spec.h"

namespace zelk {

// Whether a tier's bilinear resize works in single-precision floats.
constexpr bool LinearUsesFloat(int32_t tier) { return tier < TierSsse3; }

}  // namespace zelk

#if defined(ZELK_TIER_LEVEL)
// The same, for the tier unit being compiled.
#define ZELK_LINEAR_FLOAT_TIER (!ZELK_HAS_PSHUFB)
// Whether the unit's tier runs chains (LinearChainRows): the 128-bit
// fixed-point tiers of 64-bit builds. With the eight vector registers of a
// 32-bit build the three rows' values spill, and the two passes measured 6%
// faster there. src/CMakeLists.txt builds linear_chain_kernels at these
// tiers alone.
#define ZELK_LINEAR_CHAIN_TIER (ZELK_HAS_PSHUFB && !ZELK_HAS_AVX2 && UINTPTR_MAX > 0xFFFFFFFFu)
#endif

#define ZELK_DECLARE_LINEAR_FLOAT_ROUTINES(ns)                                                \
    namespace zelk {                                                                          \
    namespace ns {                                                                            \
    /* Index table, fractions and border counts of one axis. */                               \
    void BuildLinearAxis(AxisMap* map, float* fractions, int32_t radius);                     \
    /* One source row into a row buffer: 3 floats per column. */                              \
    void LinearHorizontalPassC3(const uint8_t* row, uint32_t n, const int32_t* columnOffsets, \
                                const float* fractions, float* out);                          \
    /* Two row buffers into count destination bytes. */                                       \
    void LinearVerticalPass(uint8_t* dst, uint32_t count, float weight, const float* upper,   \
                            const float* lower);                                              \
    }                                                                                         \
    }

namespace zelk {

// Two destination rows from three source rows, the first between the upper
// and middle row, the second between the middle and lower one (a reduction
// by less than two), in one sweep of the 128-bit fixed-point tiers.
struct LinearChainRows {
    const uint8_t* upper;
    const uint8_t* middle;
    const uint8_t* lower;
    uint8_t* first;
    uint8_t* second;
    int16_t firstWeight;   // e of the first row, the middle row's weight, at most 8192
    int16_t secondWeight;  // e of the second row, the lower row's weight
    int16_t* lowerValues;  // receives the lower row's Q6 values, or null
    // The next sweep's three rows (or all null), prefetched as it goes.
    const uint8_t* ahead[3];
};

}  // namespace zelk

namespace zelk {

// Columns and rows of a ratio whose weights are all whole multiples of
// 16384 / U across and of 16384 / V down, U and V powers of two with
// U * V <= 64 (3:2, 3:4 and 5:4 among the common ones, both ways across and
// down: quarters or eighths), and whose columns repeat one pattern every
// block: each destination byte is then a fixed 4-tap sum of source bytes,
// with whole weights that sum to U * V (linear_tap_kernels.cpp).
constexpr uint32_t kLinearTapRegisters = 3;  // per block: 24 values, 48 at AVX2

struct LinearTapPlan {
    uint32_t blockColumns;  // 8, or 16 at AVX2
    uint32_t blocks;        // whole blocks from column 0 whose windows lie inside the row
    uint32_t columnUnit;    // U
    uint32_t rowUnit;       // V
    int32_t blockBytes;     // from one block's first pair to the next one's
    // Per register of a block, per 128-bit lane (one at the 128-bit tiers,
    // two at AVX2): the window start from the block's first pair, the
    // pshufb pattern that gathers each value's byte pair (a, b) from it,
    // and each value's byte weights (u0, u1), u0 + u1 = U.
    int32_t laneOffsets[kLinearTapRegisters][2];
    alignas(32) uint8_t masks[kLinearTapRegisters][32];
    alignas(32) uint8_t taps[kLinearTapRegisters][32];
};

// Destination rows of one sweep of the fixed-tap kernel: count rows on the
// source rows `upper` and `lower`, or a chain (`next` not null, count 2):
// the first row on upper and lower, the second on lower and next. weight
// holds each row's e, the weight of its lower source row. ahead (or all
// null): the next sweep's source rows, which the kernel prefetches.
constexpr uint32_t kLinearTapRowsMax = 4;

struct LinearTapRows {
    const uint8_t* upper;
    const uint8_t* lower;
    const uint8_t* next;
    uint32_t count;
    uint8_t* dst[kLinearTapRowsMax];
    int16_t weight[kLinearTapRowsMax];
    const uint8_t* ahead[3];
};

}  // namespace zelk

#define ZELK_DECLARE_LINEAR_FIXED_ROUTINES(ns)                                                  \
    namespace zelk {                                                                            \
    namespace ns {                                                                              \
    /* Index table, Q14 weights (single, or (16384 - e, e) pairs when pairs == 1) and      */   \
    /* border counts of one axis.                                                          */   \
    void BuildLinearAxis(AxisMap* map, int16_t* weights, int32_t radius, int32_t pairs);        \
    /* One source row into a Q6 row buffer. The first wideColumns columns may be loaded    */   \
    /* 8 bytes at a time (their pair plus 2 bytes still inside the row); channelWeights,   */   \
    /* when not null, holds each column's e three times (one per channel value). aheadRow  */   \
    /* (or null) is a source row a later pass reads at the same offsets: the 128-bit tiers */   \
    /* prefetch its lines.                                                                 */   \
    void LinearHorizontalPassC3(const uint8_t* row, uint32_t n, const int32_t* columnOffsets,   \
                                const int16_t* weightPairs, int16_t* out, uint32_t wideColumns, \
                                const int16_t* channelWeights, const uint8_t* aheadRow);        \
    /* Two Q6 row buffers into count destination bytes. At the tiers below AVX the row     */   \
    /* buffers must be 16-byte aligned. ahead (or null) is a destination row a later call  */   \
    /* writes as many bytes of, whose lines the kernel prefetches.                         */   \
    void LinearVerticalPass(uint8_t* dst, uint32_t count, int16_t weight, const int16_t* upper, \
                            const int16_t* lower, const uint8_t* ahead);                        \
    /* n pixels of a twofold reduction in both directions (every weight one half), from    */   \
    /* the 6n bytes of two source rows that start at their first pixel pair. The SSE2      */   \
    /* tier defines it too, with its float rounding.                                       */   \
    void LinearReduceTwofoldC3(uint8_t* dst, uint32_t n, const uint8_t* upper,                  \
                               const uint8_t* lower);                                           \
    /* The same, prefetching as it goes the 6n bytes of the next pair of rows (nextUpper,  */   \
    /* nextLower), which the next call reduces.                                            */   \
    void LinearReduceTwofoldAheadC3(uint8_t* dst, uint32_t n, const uint8_t* upper,             \
                                    const uint8_t* lower, const uint8_t* nextUpper,             \
                                    const uint8_t* nextLower);                                  \
    /* n columns of a twofold enlargement in both directions, from the source rows      */   \
    /* above and below them (each at the first column's left pixel): nearUpper, the row   */   \
    /* at e = 4096, and nearLower, the row at e = 12288, either one null if not wanted.   */   \
    /* Phase 0 when the first column is at e = 12288, 1 at e = 4096. At most readable     */   \
    /* bytes of each row are read. aheadUpper and aheadLower (either null) are destination */   \
    /* rows a later call writes: their lines at these columns are prefetched.              */   \
    void LinearEnlargeTwofoldC3(const uint8_t* upper, const uint8_t* lower, uint32_t n,          \
                                uint32_t phase, uint32_t readable, uint8_t* nearUpper,           \
                                uint8_t* nearLower, const uint8_t* aheadUpper,                   \
                                const uint8_t* aheadLower);                                      \
    /* The first 8 * blocks columns of a chain (LinearChainRows), all of them wide      */   \
    /* columns of the three rows. Defined where ZELK_LINEAR_CHAIN_TIER holds.             */   \
    void LinearChainBlocksC3(const LinearChainRows* rows, uint32_t blocks,                      \
                             const int32_t* columnOffsets, const int16_t* channelWeights);      \
    /* The fixed-tap plan of the n columns of an interior (LinearTapPlan), whose source    */   \
    /* rows are rowBytes long from the origin of columnOffsets, and whose height rows      */   \
    /* weigh their lower source rows by vWeights; blocks = 0 when they have none.          */   \
    void PlanLinearTaps(const int32_t* columnOffsets, const int16_t* weightPairs, uint32_t n,   \
                        int64_t rowBytes, const int16_t* vWeights, int32_t height,             \
                        LinearTapPlan* plan);                                                  \
    /* The plan's blocks of one sweep's destination rows (LinearTapRows).                  */   \
    void LinearTapRowsC3(const int32_t* columnOffsets, const LinearTapPlan* plan,              \
                         const LinearTapRows* rows);                                           \
    }                                                                                           \
    }

// Both sets are declared in every tier namespace (as overloads); a tier
// defines the set of its arithmetic (LinearUsesFloat) and nothing refers to
// the other.
#define ZELK_DECLARE_LINEAR_ROUTINES(value, Enum, ns, Fallback, note, arg) \
    ZELK_DECLARE_LINEAR_FLOAT_ROUTINES(ns)                                 \
    ZELK_DECLARE_LINEAR_FIXED_ROUTINES(ns)

ZELK_FOR_EACH_TIER(ZELK_DECLARE_LINEAR_ROUTINES, ~)

#undef ZELK_DECLARE_LINEAR_ROUTINES

namespace zelk {
namespace avx2 {

// Columns whose left source pixels repeat one pattern every blockColumns
// columns (a ratio like 3:2 or 2:3): each run of eight channel values then
// draws its byte pairs from one 16-byte window of the source row at a fixed
// distance from the block's first pixel pair, and one shuffle per window
// gathers them.
constexpr uint32_t kLinearWindowLanesMax = 24;  // four blocks of sixteen columns

struct LinearWindowPlan {
    uint32_t blockColumns;  // 16, 32, 48 or 64
    uint32_t blocks;        // whole blocks from column 0 whose windows lie inside the row
    uint32_t doubled;       // 1: the blocks' channel weights hold 2e (every e below 16384)
    uint32_t sameWeights;   // 1: every block's channel weights are the first block's
    int32_t laneOffsets[kLinearWindowLanesMax];  // window start, from the block's first pair
    uint8_t masks[kLinearWindowLanesMax][16];      // pshufb pattern of each window
};

// Plans the first columns of an interior whose source rows are rowBytes
// long (from the origin of columnOffsets); blocks = 0 when no pattern fits.
// Doubles the planned columns' channel weights where none is 16384.
void PlanLinearWindows(const int32_t* columnOffsets, uint32_t n, int64_t rowBytes,
                       int16_t* channelWeights, LinearWindowPlan* plan);
// The plan's blocks of one source row into a Q6 row buffer. aheadRow (or
// null) is the source row a later pass reads, whose lines under the blocks
// it prefetches.
void LinearHorizontalWindowsC3(const uint8_t* row, const int32_t* columnOffsets,
                               const LinearWindowPlan* plan, const int16_t* channelWeights,
                               int16_t* out, const uint8_t* aheadRow);

// Destination rows that share one pair of source rows, neither of which a
// row buffer holds yet, written in one sweep over the plan's blocks: each
// block's horizontal values of both rows stay in registers for every row of
// the group, and only the lower row's values go to a row buffer, when the
// group after starts on that row. A chain takes a second group, on the
// lower row and the row below it, in the same sweep.
constexpr uint32_t kLinearFusedRowsMax = 8;

struct LinearFusedRows {
    const uint8_t* upperRow;  // the upper source row
    const uint8_t* lowerRow;  // the lower source row
    int16_t* lowerValues;     // receives the lower row's values, or null
    uint32_t count;           // destination rows, 1 to kLinearFusedRowsMax
    uint8_t* dst[kLinearFusedRowsMax];
    int16_t weight[kLinearFusedRowsMax];  // each row's e, the lower row's weight
    // A chain of three source rows, with nextRow (or null) the row below
    // lowerRow, count 1 and a plan of doubled weights: nextDst, at weight
    // nextWeight between lowerRow and nextRow, in the same sweep, and
    // lowerValues then receives nextRow's values instead.
    const uint8_t* nextRow;
    uint8_t* nextDst;
    int16_t nextWeight;
};

void LinearFusedWindowsC3(const int32_t* columnOffsets, const LinearWindowPlan* plan,
                          const int16_t* channelWeights, const LinearFusedRows* rows);

}  // namespace avx2
}  // namespace zelk
