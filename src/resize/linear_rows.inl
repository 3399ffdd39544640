// Row loop of a bilinear resize (part of the resize driver's unit): the
// interior rectangle, one horizontally interpolated source row per row
// buffer, each source row interpolated once for as long as consecutive
// destination rows use it.
#include "resize/linear_region.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

struct LinearRowsPlan {
    const uint8_t* origin;  // source pixel (0, 0), or a column base within its rows
    int32_t srcStep;
    uint8_t* dst;  // first pixel of the rectangle
    int32_t dstStep;
    uint32_t width;                // columns
    int32_t height;                // rows
    const int32_t* rowIndices;     // upper source row of each rectangle row
    const int32_t* columnOffsets;  // byte offset of each column's left source pixel
    const LinearWeight* vWeights;  // one per rectangle row
    const LinearWeight* hWeights;  // one fraction or one weight pair per column
    LinearSample* first;
    LinearSample* second;
#if !ZELK_LINEAR_FLOAT_TIER
    uint32_t wideColumns;
    const int16_t* channelWeights;
    const LinearTapPlan* taps;
#endif
#if ZELK_HAS_AVX2
    const avx2::LinearWindowPlan* windows;
#endif
};

// One source row into a row buffer; aheadRow (or null) is the source row of
// the next pass.
static inline void HorizontalPass(const LinearRowsPlan& plan, int64_t rowOffset,
                                  LinearSample* out, const uint8_t* aheadRow) {
    const uint8_t* row = OffsetBy(plan.origin, rowOffset);
#if ZELK_LINEAR_FLOAT_TIER
    (void)aheadRow;
    LinearHorizontalPassC3(row, plan.width, plan.columnOffsets, plan.hWeights, out);
#elif ZELK_HAS_AVX2
    const uint32_t done = plan.windows->blocks * plan.windows->blockColumns;
    if (done > 0) {
        avx2::LinearHorizontalWindowsC3(row, plan.columnOffsets, plan.windows, plan.channelWeights,
                                        out, aheadRow);
    }
    LinearHorizontalPassC3(row, plan.width - done, plan.columnOffsets + done,
                           plan.hWeights + 2 * static_cast<size_t>(done),
                           out + 3 * static_cast<size_t>(done),
                           plan.wideColumns > done ? plan.wideColumns - done : 0,
                           plan.channelWeights + 3 * static_cast<size_t>(done), aheadRow);
#else
    LinearHorizontalPassC3(row, plan.width, plan.columnOffsets, plan.hWeights, out,
                           plan.wideColumns, plan.channelWeights, aheadRow);
#endif
}

// Region row i from the two row buffers. The fixed-point kernels get
// region row i + 1, which the next row's pass writes, to prefetch its
// lines.
static inline void VerticalPassOfRow(const LinearRowsPlan& plan, int32_t i,
                                     const LinearSample* upper, const LinearSample* lower) {
    uint8_t* out = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * i);
#if ZELK_LINEAR_FLOAT_TIER
    LinearVerticalPass(out, 3 * plan.width, plan.vWeights[i], upper, lower);
#else
    const uint8_t* ahead =
        i + 1 < plan.height ? OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * (i + 1))
                            : nullptr;
    LinearVerticalPass(out, 3 * plan.width, plan.vWeights[i], upper, lower, ahead);
#endif
}

// The byte offset of region row i's upper source row.
static inline int64_t RowOffset(const LinearRowsPlan& plan, int32_t i) {
    return plan.srcStep * static_cast<int64_t>(LoadInt32(plan.rowIndices + i));
}

// Whether destination rows lie apart, so that a sweep may write several of
// them block by block; rows that overlap (a step shorter than a row) must
// be written one after the other.
static inline bool RowsApart(const LinearRowsPlan& plan) {
    const int64_t dstStep = plan.dstStep;
    return (dstStep < 0 ? -dstStep : dstStep) >= 3 * static_cast<int64_t>(plan.width);
}

#if ZELK_LINEAR_TWOFOLD
#if ZELK_LINEAR_FLOAT_TIER
static inline bool IsHalfColumn(const LinearRowsPlan& plan, uint32_t j) {
    return plan.hWeights[j] == 0.5f;
}

static inline bool IsHalfRow(const LinearRowsPlan& plan, int32_t i) {
    return plan.vWeights[i] == 0.5f;
}
#else
static inline bool IsHalfColumn(const LinearRowsPlan& plan, uint32_t j) {
    return plan.hWeights[2 * static_cast<size_t>(j)] == 8192 &&
           plan.hWeights[2 * static_cast<size_t>(j) + 1] == 8192;
}

static inline bool IsHalfRow(const LinearRowsPlan& plan, int32_t i) {
    return plan.vWeights[i] == 8192;
}
#endif

// Every weight one half, the columns' pixel pairs side by side and each row
// two source rows below the previous one: a twofold reduction both ways,
// which needs no row buffers.
static bool IsTwofoldReduction(const LinearRowsPlan& plan) {
    const int64_t firstColumn = LoadInt32(plan.columnOffsets);
    for (uint32_t j = 0; j < plan.width; ++j) {
        if (LoadInt32(plan.columnOffsets + j) != firstColumn + 6 * static_cast<int64_t>(j) ||
            !IsHalfColumn(plan, j)) {
            return false;
        }
    }
    const int64_t firstRow = LoadInt32(plan.rowIndices);
    for (int32_t i = 0; i < plan.height; ++i) {
        if (LoadInt32(plan.rowIndices + i) != firstRow + 2 * static_cast<int64_t>(i) ||
            !IsHalfRow(plan, i)) {
            return false;
        }
    }
    return true;
}

#if ZELK_LINEAR_FLOAT_TIER
// Rows up to this long prefetch the next pair; wider ones are left to the
// hardware prefetcher, which keeps up with them here.
constexpr uint32_t kPrefetchRowBytes = 2048;
#else
// The fixed-point kernels prefetch the next pair in memory order, into the
// first-level cache: up to rows of 16 KiB, whose pair fits the 32 KiB of
// the smallest such cache of the processors these tiers run on. Sources
// of 1280x720 to 5120x2880 (rows of 3.75 to 15 KiB) then took 2-28% less
// time, hot and cold; with rows of 19 KiB and more the pair no longer fits
// and the prefetches cost 7-12%.
constexpr uint32_t kPrefetchRowBytes = 16384;
#endif

#if ZELK_LINEAR_FLOAT_TIER
// Pixels reduced between two sets of prefetches: the next pair of rows is
// prefetched a few lines at a time, spread over the current pair, rather
// than in one burst the fill buffers cannot take.
constexpr uint32_t kPrefetchPixels = 48;

// Prefetches the bytes of one source row, one cache line at a time.
static inline void PrefetchRow(const uint8_t* row, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(row + k), _MM_HINT_T0);
    }
}
#endif

static void ReduceTwofold(const LinearRowsPlan& plan) {
    const int64_t step = plan.srcStep;
    const uint8_t* firstPair = OffsetBy(plan.origin, LoadInt32(plan.columnOffsets));
    const uint32_t rowBytes = 6 * plan.width;
    for (int32_t i = 0; i < plan.height; ++i) {
        const uint8_t* upper = OffsetBy(firstPair, RowOffset(plan, i));
        const uint8_t* lower = OffsetBy(upper, step);
        uint8_t* out = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * i);
        // A frame that comes from memory arrives faster when the next pair
        // of rows is prefetched while this one is reduced.
        if (i + 1 < plan.height && rowBytes <= kPrefetchRowBytes) {
            const uint8_t* next = OffsetBy(firstPair, RowOffset(plan, i + 1));
            const uint8_t* nextLower = OffsetBy(next, step);
#if ZELK_LINEAR_FLOAT_TIER
            for (uint32_t j = 0; j < plan.width; j += kPrefetchPixels) {
                const uint32_t n =
                    plan.width - j < kPrefetchPixels ? plan.width - j : kPrefetchPixels;
                PrefetchRow(next + 6 * static_cast<size_t>(j), 6 * n);
                PrefetchRow(nextLower + 6 * static_cast<size_t>(j), 6 * n);
                LinearReduceTwofoldC3(out + 3 * static_cast<size_t>(j), n,
                                      upper + 6 * static_cast<size_t>(j),
                                      lower + 6 * static_cast<size_t>(j));
            }
#else
            // The kernel prefetches the next rows block by block, which costs
            // a frame already in cache less than a call per few lines.
            LinearReduceTwofoldAheadC3(out, plan.width, upper, lower, next, nextLower);
#endif
        } else {
            LinearReduceTwofoldC3(out, plan.width, upper, lower);
        }
    }
}
#endif

#if !ZELK_LINEAR_FLOAT_TIER
// The two weights of a twofold enlargement: destination position 2m + 1
// lies a quarter of the way from source position m to m + 1, position 2m
// three quarters of the way from m - 1 to m.
constexpr int16_t kNearWeight = kLinearWeightOne / 4;
constexpr int16_t kFarWeight = kLinearWeightOne - kNearWeight;

// A twofold enlargement both ways: columns alternating between the two
// weights, each far column's left pixel one before the next column's and
// each near column's the same as the next one's; rows the same, by index.
// *phase is 0 when the first column is a far one, 1 when a near one.
static bool IsTwofoldEnlargement(const LinearRowsPlan& plan, uint32_t* phase) {
    const int16_t e0 = plan.hWeights[1];
    if (e0 != kNearWeight && e0 != kFarWeight) return false;
    const uint32_t p = e0 == kFarWeight ? 0 : 1;
    const int64_t firstColumn = LoadInt32(plan.columnOffsets);
    for (uint32_t j = 0; j < plan.width; ++j) {
        const int16_t e = ((j + p) & 1) == 0 ? kFarWeight : kNearWeight;
        const int64_t offset = firstColumn + 3 * static_cast<int64_t>((j + 1 - p) / 2);
        if (plan.hWeights[2 * static_cast<size_t>(j)] != kLinearWeightOne - e ||
            plan.hWeights[2 * static_cast<size_t>(j) + 1] != e ||
            LoadInt32(plan.columnOffsets + j) != offset) {
            return false;
        }
    }
    for (int32_t i = 0; i < plan.height; ++i) {
        const int16_t e = plan.vWeights[i];
        if (e != kNearWeight && e != kFarWeight) return false;
        if (i + 1 < plan.height) {
            const int64_t r = LoadInt32(plan.rowIndices + i);
            const int64_t next = LoadInt32(plan.rowIndices + i + 1);
            const bool follows = e == kFarWeight ? plan.vWeights[i + 1] == kNearWeight && next == r + 1
                                                 : plan.vWeights[i + 1] == kFarWeight && next == r;
            if (!follows) return false;
        }
    }
    *phase = p;
    return true;
}

// Each pair of source rows gives the near row below the upper one and the
// far row above the lower one in one sweep, when both are in the region.
// Rows that overlap (a step shorter than a row) are written one after the
// other.
static void EnlargeTwofold(const LinearRowsPlan& plan, uint32_t phase) {
    const int64_t step = plan.srcStep;
    const int64_t dstStep = plan.dstStep;
    const uint8_t* firstPair = OffsetBy(plan.origin, LoadInt32(plan.columnOffsets));
    const uint32_t readable =
        static_cast<uint32_t>(LoadInt32(plan.columnOffsets + plan.width - 1) -
                              LoadInt32(plan.columnOffsets)) + 6;
    const bool together = RowsApart(plan);
    int32_t i = 0;
    while (i < plan.height) {
        const uint8_t* upper = OffsetBy(firstPair, RowOffset(plan, i));
        const uint8_t* lower = OffsetBy(upper, step);
        uint8_t* out = OffsetBy(plan.dst, dstStep * i);
        const bool pair = plan.vWeights[i] != kFarWeight && i + 1 < plan.height && together;
        const int32_t next = i + (pair ? 2 : 1);
        // The two region rows after this call's, where there are such rows.
        const uint8_t* aheadUpper =
            next < plan.height ? OffsetBy(plan.dst, dstStep * next) : nullptr;
        const uint8_t* aheadLower =
            next + 1 < plan.height ? OffsetBy(plan.dst, dstStep * (next + 1)) : nullptr;
        if (plan.vWeights[i] == kFarWeight) {
            LinearEnlargeTwofoldC3(upper, lower, plan.width, phase, readable, nullptr, out,
                                   aheadUpper, aheadLower);
        } else {
            LinearEnlargeTwofoldC3(upper, lower, plan.width, phase, readable, out,
                                   pair ? OffsetBy(out, dstStep) : nullptr, aheadUpper,
                                   aheadLower);
        }
        i = next;
    }
}
#endif

#if !ZELK_LINEAR_FLOAT_TIER
// The columns from done on, into their part of a row buffer.
static inline void HorizontalTail(const LinearRowsPlan& plan, uint32_t done, const uint8_t* row,
                                  int16_t* out) {
    LinearHorizontalPassC3(row, plan.width - done, plan.columnOffsets + done,
                           plan.hWeights + 2 * static_cast<size_t>(done),
                           out + 3 * static_cast<size_t>(done),
                           plan.wideColumns > done ? plan.wideColumns - done : 0,
                           plan.channelWeights + 3 * static_cast<size_t>(done), nullptr);
}

// The columns from done on of count destination rows between two source
// rows: the lower row's pass into lowerValues (the upper row's values are
// in upperValues already), then each row's vertical pass.
static inline void PairTail(const LinearRowsPlan& plan, uint32_t done, const uint8_t* lowerRow,
                            const int16_t* upperValues, int16_t* lowerValues,
                            uint8_t* const* dst, const int16_t* weights, uint32_t count) {
    const size_t at = 3 * static_cast<size_t>(done);
    HorizontalTail(plan, done, lowerRow, lowerValues);
    for (uint32_t q = 0; q < count; ++q) {
        LinearVerticalPass(dst[q] + at, 3 * (plan.width - done), weights[q], upperValues + at,
                           lowerValues + at, nullptr);
    }
}
#endif

#if !ZELK_LINEAR_FLOAT_TIER
// The row loop of a fixed-tap plan (LinearTapPlan): no row buffers but for
// the columns after the plan's blocks. Each sweep takes the rows on one
// pair of source rows (up to kLinearTapRowsMax), or a chain: a row alone on
// its pair followed by a row alone on the pair one source row lower (a
// reduction by less than two, or a row of an enlargement between two pairs
// of rows). Rows that overlap (a step shorter than a row) take one row per
// sweep, in order. Every row reads the two source rows it blends, as the
// two passes do, and gets the same bytes.
static void ResizeLinearRowsTapped(const LinearRowsPlan& plan) {
    const LinearTapPlan* taps = plan.taps;
    const uint32_t done = taps->blocks * taps->blockColumns;
    const int64_t step = plan.srcStep;
    const bool apart = RowsApart(plan);
    const int32_t groupMax = apart ? static_cast<int32_t>(kLinearTapRowsMax) : 1;
    int16_t* upper = plan.first;
    int16_t* lower = plan.second;
    int32_t i = 0;
    while (i < plan.height) {
        const int64_t r = RowOffset(plan, i);
        int32_t end = i + 1;
        while (end < plan.height && end - i < groupMax && RowOffset(plan, end) == r) ++end;
        const bool chain = apart && step != 0 && end == i + 1 && end < plan.height &&
                           RowOffset(plan, end) == r + step &&
                           !(end + 1 < plan.height && RowOffset(plan, end + 1) == r + step);
        if (chain) ++end;
        LinearTapRows rows;
        rows.upper = OffsetBy(plan.origin, r);
        rows.lower = OffsetBy(plan.origin, r + step);
        rows.next = chain ? OffsetBy(plan.origin, r + 2 * step) : nullptr;
        rows.count = static_cast<uint32_t>(end - i);
        for (uint32_t q = 0; q < rows.count; ++q) {
            rows.dst[q] = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * (i + q));
            rows.weight[q] = plan.vWeights[i + q];
        }
        // The source rows of the next sweep: its pair, and the row below
        // that when its second row lies one row lower.
        for (int k = 0; k < 3; ++k) rows.ahead[k] = nullptr;
        if (end < plan.height) {
            const int64_t following = RowOffset(plan, end);
            rows.ahead[0] = OffsetBy(plan.origin, following);
            rows.ahead[1] = OffsetBy(plan.origin, following + step);
            if (end + 1 < plan.height && RowOffset(plan, end + 1) == following + step) {
                rows.ahead[2] = OffsetBy(plan.origin, following + 2 * step);
            }
        }
        LinearTapRowsC3(plan.columnOffsets, taps, &rows);
        if (done < plan.width) {
            HorizontalTail(plan, done, rows.upper, upper);
            if (chain) {
                PairTail(plan, done, rows.lower, upper, lower, rows.dst, rows.weight, 1);
                PairTail(plan, done, rows.next, lower, upper, rows.dst + 1, rows.weight + 1, 1);
            } else {
                PairTail(plan, done, rows.lower, upper, lower, rows.dst, rows.weight, rows.count);
            }
        }
        i = end;
    }
}
#endif

#if ZELK_HAS_AVX2

// The row loop with both passes fused over the plan's blocks for groups of
// destination rows that share a pair of source rows neither buffer holds
// (a reduction's rows). Where the next group's pair is this group's lower
// row and the row below it (a reduction by less than two), that group joins
// the sweep: its three source rows are read once and no row buffer is
// written between the groups. That took 13% less time hot and 17% cold at
// 1920x1080 to 1280x720, 23% at 3840x2160 to 2560x1440. A group whose
// upper row the lower buffer already holds takes the two passes: one new row
// in registers and one from its buffer measured slower fused than apart.
// The same source rows are read as by the two-pass loop below, and give the
// same bytes.
static void ResizeLinearRowsFused(const LinearRowsPlan& plan) {
    const avx2::LinearWindowPlan* windows = plan.windows;
    const uint32_t done = windows->blocks * windows->blockColumns;
    const int64_t step = plan.srcStep;
    int16_t* upper = plan.first;
    int16_t* lower = plan.second;
    const uint32_t groupMax = RowsApart(plan) ? avx2::kLinearFusedRowsMax : 1;
    bool reuse = false;  // lower holds the values of this group's upper row
    int32_t i = 0;
    while (i < plan.height) {
        const int64_t r = RowOffset(plan, i);
        int32_t end = i + 1;
        while (end < plan.height && static_cast<uint32_t>(end - i) < groupMax &&
               RowOffset(plan, end) == r) {
            ++end;
        }
        bool keep = end < plan.height && RowOffset(plan, end) == r + step;
        const uint32_t count = static_cast<uint32_t>(end - i);
        if (reuse) {
            int16_t* swap = upper;
            upper = lower;
            lower = swap;
            // The next group's pass reads the row below, when it starts on
            // this group's lower row.
            HorizontalPass(plan, r + step, lower,
                           keep ? OffsetBy(plan.origin, r + 2 * step) : nullptr);
            for (uint32_t q = 0; q < count; ++q) VerticalPassOfRow(plan, i + q, upper, lower);
        } else {
            avx2::LinearFusedRows rows;
            rows.upperRow = OffsetBy(plan.origin, r);
            rows.lowerRow = OffsetBy(plan.origin, r + step);
            rows.count = count;
            for (uint32_t q = 0; q < count; ++q) {
                rows.dst[q] = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * (i + q));
                rows.weight[q] = plan.vWeights[i + q];
            }
            // A group of one row, followed by one row on the lower row and
            // the row below it, in one sweep. Rows that overlap (groupMax
            // 1) are written one after the other.
            const bool chain = keep && groupMax > 1 && count == 1 && windows->doubled == 1 &&
                               !(end + 1 < plan.height && RowOffset(plan, end + 1) == r + step);
            rows.nextRow = chain ? OffsetBy(plan.origin, r + 2 * step) : nullptr;
            if (chain) {
                rows.nextDst = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * end);
                rows.nextWeight = plan.vWeights[end];
                ++end;
                keep = end < plan.height && RowOffset(plan, end) == r + 2 * step;
            }
            // A chained sweep keeps its third row's values, in the buffer
            // the upper row's tail values leave free once they are used.
            rows.lowerValues = keep ? (chain ? upper : lower) : nullptr;
            avx2::LinearFusedWindowsC3(plan.columnOffsets, windows, plan.channelWeights, &rows);
            if (done < plan.width) {
                HorizontalTail(plan, done, rows.upperRow, upper);
                PairTail(plan, done, rows.lowerRow, upper, lower, rows.dst, rows.weight, count);
                if (chain) {
                    PairTail(plan, done, rows.nextRow, lower, upper, &rows.nextDst,
                             &rows.nextWeight, 1);
                }
            }
            if (chain) {
                int16_t* swap = upper;  // lower now holds the third row's values
                upper = lower;
                lower = swap;
            }
        }
        reuse = keep;
        i = end;
    }
}
#endif

#if ZELK_LINEAR_CHAIN_TIER
// Region rows i and i + 1 as a chain: row i on source rows r and r + 1,
// neither in a buffer, row i + 1 alone on r + 1 and r + 2, and the rows of
// the destination apart (the sweep writes both block by block), and the
// first row's weight at most one half, which the kernel takes for granted.
// In a reduction by s (1 < s < 2) that always holds: a row past a skipped
// source row weighs less than s - 1, one whose next row's pair is the next
// one less than 2 - s, and the smaller of these is below one half.
static inline bool ChainsAt(const LinearRowsPlan& plan, int32_t i, int64_t r) {
    const int64_t step = plan.srcStep;
    return step != 0 && plan.wideColumns >= 8 && plan.vWeights[i] <= kLinearWeightOne / 2 &&
           i + 1 < plan.height && RowOffset(plan, i + 1) == r + step &&
           !(i + 2 < plan.height && RowOffset(plan, i + 2) == r + step) && RowsApart(plan);
}

// The chain of region rows i and i + 1: the three source rows go through
// the horizontal pass in registers, and only the lower one's values go to a
// row buffer, when region row i + 2 starts on it. On return *lower holds
// them. At 1920x1080 to 1280x720 this took 5-9% less time than the two
// passes hot and 11-15% cold; prefetching the next chain's rows is worth
// 10-17% of that cold.
static void ChainRows(const LinearRowsPlan& plan, int32_t i, int64_t r, int16_t** upper,
                      int16_t** lower) {
    const int64_t step = plan.srcStep;
    const uint32_t blocks = plan.wideColumns / 8;
    const uint32_t done = 8 * blocks;
    LinearChainRows rows;
    rows.upper = OffsetBy(plan.origin, r);
    rows.middle = OffsetBy(plan.origin, r + step);
    rows.lower = OffsetBy(plan.origin, r + 2 * step);
    rows.first = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * i);
    rows.second = OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * (i + 1));
    rows.firstWeight = plan.vWeights[i];
    rows.secondWeight = plan.vWeights[i + 1];
    const bool keep = i + 2 < plan.height && RowOffset(plan, i + 2) == r + 2 * step;
    // The kept values go to the buffer whose tail the upper row's values
    // leave free once its row is done.
    int16_t* kept = *upper;
    int16_t* middle = *lower;
    rows.lowerValues = keep ? kept : nullptr;
    // Source rows that region rows i + 2 and i + 3 read.
    for (int k = 0; k < 3; ++k) rows.ahead[k] = nullptr;
    if (i + 2 < plan.height) {
        const int64_t next = RowOffset(plan, i + 2);
        rows.ahead[0] = OffsetBy(plan.origin, next);
        rows.ahead[1] = OffsetBy(plan.origin, next + step);
        rows.ahead[2] = i + 3 < plan.height ? OffsetBy(plan.origin, RowOffset(plan, i + 3) + step)
                                            : rows.ahead[1];
    }
    LinearChainBlocksC3(&rows, blocks, plan.columnOffsets, plan.channelWeights);
    if (done < plan.width) {
        HorizontalTail(plan, done, rows.upper, kept);
        PairTail(plan, done, rows.middle, kept, middle, &rows.first, &rows.firstWeight, 1);
        PairTail(plan, done, rows.lower, middle, kept, &rows.second, &rows.secondWeight, 1);
    }
    *upper = middle;
    *lower = kept;
}
#endif

// Row offsets are formed in 64 bits: a row step times a row index can
// exceed 32 bits. A row counts as advanced when its offset moved past the
// previous one in the direction of the step; a step of 0 counts only the
// first row, and fills both buffers from it.
static void ResizeLinearRowsC3(const LinearRowsPlan& plan) {
#if ZELK_LINEAR_TWOFOLD
    if (IsTwofoldReduction(plan)) {
        ReduceTwofold(plan);
        return;
    }
#endif
#if !ZELK_LINEAR_FLOAT_TIER
    uint32_t phase = 0;
    if (IsTwofoldEnlargement(plan, &phase)) {
        EnlargeTwofold(plan, phase);
        return;
    }
    if (plan.taps->blocks > 0) {
        ResizeLinearRowsTapped(plan);
        return;
    }
#endif
#if ZELK_HAS_AVX2
    if (plan.windows->blocks > 0) {
        ResizeLinearRowsFused(plan);
        return;
    }
#endif
    const int64_t step = plan.srcStep;
    LinearSample* upper = plan.first;
    LinearSample* lower = plan.second;
    const int64_t firstOffset = RowOffset(plan, 0);
    HorizontalPass(plan, firstOffset, lower, nullptr);
    int64_t prev = step > 0 ? firstOffset - 1 : firstOffset + 1;
    int32_t next = 0;  // the first region row after i with another upper row
    for (int32_t i = 0; i < plan.height; ++i) {
        const int64_t r = RowOffset(plan, i);
        const bool advanced = step > 0 ? r > prev : r < prev;
#if ZELK_LINEAR_CHAIN_TIER
        if (advanced && (step > 0 ? r > prev + step : r < prev + step) && ChainsAt(plan, i, r)) {
            ChainRows(plan, i, r, &upper, &lower);
            prev = r + step;
            ++i;
            continue;
        }
#endif
        if (advanced) {
            LinearSample* swap = upper;
            upper = lower;
            lower = swap;
            // The row that region row's passes start with: its lower row,
            // which the region reads.
            if (next <= i) next = i + 1;
            const int32_t index = LoadInt32(plan.rowIndices + i);
            while (next < plan.height && LoadInt32(plan.rowIndices + next) == index) ++next;
            const uint8_t* following =
                next < plan.height
                    ? OffsetBy(plan.origin, RowOffset(plan, next) + step)
                    : nullptr;
            const bool skipped = step > 0 ? r > prev + step : r < prev + step;
            HorizontalPass(plan, r + step, lower, skipped ? OffsetBy(plan.origin, r) : following);
            if (skipped) HorizontalPass(plan, r, upper, following);
            prev = r;
        }
        VerticalPassOfRow(plan, i, upper, lower);
    }
}

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
