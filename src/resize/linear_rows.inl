// Row loop of a bilinear resize (part of the resize driver's unit): the
// interior rectangle, one horizontally interpolated source row per row
// buffer, each source row interpolated once for as long as consecutive
// destination rows use it.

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
#endif
#if ZELK_HAS_AVX2
    const avx2::LinearWindowPlan* windows;
#endif
};

static inline void HorizontalPass(const LinearRowsPlan& plan, int64_t rowOffset,
                                  LinearSample* out) {
    const uint8_t* row = OffsetBy(plan.origin, rowOffset);
#if ZELK_LINEAR_FLOAT_TIER
    LinearHorizontalPassC3(row, plan.width, plan.columnOffsets, plan.hWeights, out);
#elif ZELK_HAS_AVX2
    const uint32_t done = plan.windows->blocks * plan.windows->blockColumns;
    if (done > 0) {
        avx2::LinearHorizontalWindowsC3(row, plan.columnOffsets, plan.windows, plan.channelWeights,
                                        out);
    }
    LinearHorizontalPassC3(row, plan.width - done, plan.columnOffsets + done,
                           plan.hWeights + 2 * static_cast<size_t>(done),
                           out + 3 * static_cast<size_t>(done),
                           plan.wideColumns > done ? plan.wideColumns - done : 0,
                           plan.channelWeights + 3 * static_cast<size_t>(done));
#else
    LinearHorizontalPassC3(row, plan.width, plan.columnOffsets, plan.hWeights, out,
                           plan.wideColumns, plan.channelWeights);
#endif
}

#if !ZELK_LINEAR_FLOAT_TIER
// Every weight 8192, the columns' pixel pairs side by side and each row two
// source rows below the previous one: a twofold reduction both ways, which
// needs no row buffers.
static bool IsTwofoldReduction(const LinearRowsPlan& plan) {
    const int64_t firstColumn = LoadInt32(plan.columnOffsets);
    for (uint32_t j = 0; j < plan.width; ++j) {
        if (LoadInt32(plan.columnOffsets + j) != firstColumn + 6 * static_cast<int64_t>(j) ||
            plan.hWeights[2 * static_cast<size_t>(j)] != 8192 ||
            plan.hWeights[2 * static_cast<size_t>(j) + 1] != 8192) {
            return false;
        }
    }
    const int64_t firstRow = LoadInt32(plan.rowIndices);
    for (int32_t i = 0; i < plan.height; ++i) {
        if (LoadInt32(plan.rowIndices + i) != firstRow + 2 * static_cast<int64_t>(i) ||
            plan.vWeights[i] != 8192) {
            return false;
        }
    }
    return true;
}

static void ReduceTwofold(const LinearRowsPlan& plan) {
    const int64_t step = plan.srcStep;
    const uint8_t* firstPair = OffsetBy(plan.origin, LoadInt32(plan.columnOffsets));
    for (int32_t i = 0; i < plan.height; ++i) {
        const uint8_t* upper = OffsetBy(firstPair, step * LoadInt32(plan.rowIndices + i));
        LinearReduceTwofoldC3(OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * i),
                              plan.width, upper, OffsetBy(upper, step));
    }
}
#endif

// Row offsets are formed in 64 bits: a row step times a row index can
// exceed 32 bits. A row counts as advanced when its offset moved past the
// previous one in the direction of the step; a step of 0 counts only the
// first row, and fills both buffers from it.
static void ResizeLinearRowsC3(const LinearRowsPlan& plan) {
#if !ZELK_LINEAR_FLOAT_TIER
    if (IsTwofoldReduction(plan)) {
        ReduceTwofold(plan);
        return;
    }
#endif
    const int64_t step = plan.srcStep;
    LinearSample* upper = plan.first;
    LinearSample* lower = plan.second;
    const int64_t firstOffset = step * LoadInt32(plan.rowIndices);
    HorizontalPass(plan, firstOffset, lower);
    int64_t prev = step > 0 ? firstOffset - 1 : firstOffset + 1;
    const uint32_t count = 3 * plan.width;
    for (int32_t i = 0; i < plan.height; ++i) {
        const int64_t r = step * LoadInt32(plan.rowIndices + i);
        const bool advanced = step > 0 ? r > prev : r < prev;
        if (advanced) {
            LinearSample* swap = upper;
            upper = lower;
            lower = swap;
            HorizontalPass(plan, r + step, lower);
            const bool skipped = step > 0 ? r > prev + step : r < prev + step;
            if (skipped) HorizontalPass(plan, r, upper);
            prev = r;
        }
        LinearVerticalPass(OffsetBy(plan.dst, static_cast<int64_t>(plan.dstStep) * i), count,
                           plan.vWeights[i], upper, lower);
    }
}

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
