// Bilinear resize of a three-channel region: the checks, the region cut,
// the work-buffer layout, the border strips and the interior. The float
// tiers and the fixed-point tiers share all of it and differ only in their
// kernels and border blend.
//
// Work buffer, from its first byte: one 32-bit byte offset per region
// column (3 * the column's left source index), one 32-bit source row index
// per region row, then two row buffers of 3 values per interior column,
// each at the next 32-byte boundary; the fixed-point tiers put each
// interior column's weight, repeated per channel, after the second.
#include "common/tier_unit.h"

#include <math.h>

#include "resize/linear_common.h"
#include "resize/linear_region.h"
#include "resize/linear_routines.h"
#include "resize/resize_region.h"
#include "resize/resize_spec.h"

#if ZELK_HAS_SSE2
#include <emmintrin.h>  // the border blends; prefetch of the twofold reduction
#endif

// The tiers with a kernel for the twofold reduction in both directions:
// all but the generic one, whose x87 arithmetic stays on its two passes.
#define ZELK_LINEAR_TWOFOLD ZELK_HAS_SSE2

#include "resize/linear_border.inl"
#include "resize/linear_rows.inl"

namespace zelk {
namespace ZELK_TIER {

namespace {

// Column byte offsets must stay 32-bit with room for an 8-byte load.
constexpr int64_t kMaxColumnSpan = INT32_MAX - 16;

static inline const LinearWeight* AxisWeights(const AxisMap& map) {
    return map.fractionTable != nullptr ? reinterpret_cast<const LinearWeight*>(map.fractionTable)
                                        : reinterpret_cast<const LinearWeight*>(map.weightTable);
}

// Positions of [offset, offset + length) in the run of `run` positions at
// the start of an axis.
static inline int32_t LeadingRun(int32_t run, int32_t offset, int32_t length) {
    return offset < run ? MinInt32(run - offset, length) : 0;
}

// The same at the end of the axis, with `after` positions past the range.
static inline int32_t TrailingRun(int32_t run, int32_t after, int32_t length) {
    return after < run ? MinInt32(run - after, length) : 0;
}

#if !ZELK_LINEAR_FLOAT_TIER
// Interior columns [first, end) whose left source pixel is 6 bytes from a
// row end or more: their pair and the next 2 bytes lie inside the row.
static inline uint32_t WideColumns(const int32_t* hIndex, uint32_t first, uint32_t end,
                                   int32_t srcWidth) {
    const int64_t rowBytes = 3 * static_cast<int64_t>(srcWidth);
    uint32_t j = end;
    while (j > first && 3 * static_cast<int64_t>(hIndex[j - 1]) + 8 > rowBytes) --j;
    return j - first;
}
#endif

// The interior, in column stripes whose source bytes span less than 2 GiB
// (a single stripe unless the source rows are longer than that).
static void ResizeLinearInterior(const LinearSource& source, uint8_t* dst, int32_t dstStep,
                                 const LinearRegion& region, int32_t* columnOffsets,
                                 const int32_t* rowIndices, const int32_t* hIndex,
                                 const LinearWeight* vTable, const LinearWeight* hTable,
                                 LinearSample* first, LinearSample* second) {
    const uint32_t width = static_cast<uint32_t>(region.width - region.left - region.right);
    const int32_t height = region.height - region.top - region.bottom;
    const int32_t column0 = region.x + region.left;  // destination column of interior column 0
    const bool wideRows = 3 * static_cast<int64_t>(source.width) > kMaxColumnSpan;
#if ZELK_LINEAR_FLOAT_TIER
    const uint32_t weightsPerColumn = 1;
#else
    const uint32_t weightsPerColumn = 2;
    int16_t* channelWeights = second + 3 * static_cast<size_t>(width);
    for (uint32_t j = 0; j < width; ++j) {
        const int16_t e = hTable[2 * (static_cast<size_t>(column0) + j) + 1];
        int16_t* lanes = channelWeights + 3 * static_cast<size_t>(j);
        lanes[0] = e;
        lanes[1] = e;
        lanes[2] = e;
    }
#endif
    int32_t* interiorOffsets = columnOffsets + region.left;
    const int32_t* interiorIndex = hIndex + column0;
    uint32_t begin = 0;
    while (begin < width) {
        int64_t base = 0;
        uint32_t end = width;
        if (wideRows) {
            base = 3 * static_cast<int64_t>(interiorIndex[begin]);
            end = begin;
            while (end < width &&
                   3 * static_cast<int64_t>(interiorIndex[end]) - base <= kMaxColumnSpan) {
                StoreInt32(
                    interiorOffsets + end,
                    static_cast<int32_t>(3 * static_cast<int64_t>(interiorIndex[end]) - base));
                ++end;
            }
        }
        LinearRowsPlan plan;
        plan.origin = OffsetBy(source.origin, base);
        plan.srcStep = source.step;
        plan.dst = dst + 3 * static_cast<size_t>(begin);
        plan.dstStep = dstStep;
        plan.width = end - begin;
        plan.height = height;
        plan.rowIndices = rowIndices;
        plan.columnOffsets = interiorOffsets + begin;
        plan.vWeights = vTable;
        plan.hWeights = hTable + weightsPerColumn * (static_cast<size_t>(column0) + begin);
        plan.first = first;
        plan.second = second;
#if !ZELK_LINEAR_FLOAT_TIER
        plan.wideColumns = WideColumns(interiorIndex, begin, end, source.width);
        plan.channelWeights = channelWeights + 3 * static_cast<size_t>(begin);
#endif
#if ZELK_HAS_AVX2
        // Only a single stripe starts its offsets at the source origin.
        avx2::LinearWindowPlan windows;
        if (wideRows) {
            windows.blockColumns = 0;
            windows.blocks = 0;
            windows.doubled = 0;
        } else {
            avx2::PlanLinearWindows(plan.columnOffsets, plan.width,
                                    3 * static_cast<int64_t>(source.width),
                                    channelWeights + 3 * static_cast<size_t>(begin), &windows);
        }
        plan.windows = &windows;
#endif
        ResizeLinearRowsC3(plan);
        begin = end;
    }
}

}  // namespace

int32_t ResizeLinearC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImagePoint dstOffset, ImageSize dstSize, int32_t border,
                       const uint8_t* borderValue, const uint8_t* spec, uint8_t* buffer) {
    (void)borderValue;  // no border kind accepted here reads it
    const ResizeSpec* record = nullptr;
    const int32_t checked = CheckResizeArguments(src, dst, spec, buffer, dstOffset, dstSize,
                                                 InterpolationLinear, &record);
    if (checked != StatusOk) return checked;
    const int32_t x = dstOffset.x;
    const int32_t y = dstOffset.y;
    const AxisMap& vMap = record->verticalMap;
    const AxisMap& hMap = record->horizontalMap;
    if ((border & ~0xF7) != 0) return StatusBorderError;
    const int32_t borderKind = border & 7;
    if (borderKind != BorderReplicate && borderKind != BorderInMemory) return StatusModeUnsupported;

    LinearRegion region;
    region.x = x;
    region.y = y;
    region.width = CutRegionLength(dstSize.width, hMap.dstLength, x);
    region.height = CutRegionLength(dstSize.height, vMap.dstLength, y);
    const LinearWeight* vTable = AxisWeights(vMap);
    const LinearWeight* hTable = AxisWeights(hMap);

    // Row indices rather than byte offsets: the step times the index is
    // formed in 64 bits where it is used.
    int32_t* columnOffsets = reinterpret_cast<int32_t*>(buffer);
    int32_t* rowIndices = columnOffsets + region.width;
    const bool wideRows = 3 * static_cast<int64_t>(hMap.srcLength) > kMaxColumnSpan;
    for (int32_t j = 0; j < region.width; ++j) {
        StoreInt32(columnOffsets + j, wideRows ? 0 : 3 * hMap.indexTable[x + j]);
    }
    for (int32_t i = 0; i < region.height; ++i) StoreInt32(rowIndices + i, vMap.indexTable[y + i]);

    // Replicated sides become strips; a side flagged in memory, or every
    // side with BorderInMemory, is read from the memory next to the image.
    const bool replicate = borderKind == BorderReplicate;
    region.top = replicate && !(border & BorderSideTop)
                     ? LeadingRun(vMap.lowBorderCount, y, region.height)
                     : 0;
    region.bottom =
        replicate && !(border & BorderSideBottom)
            ? TrailingRun(vMap.highBorderCount, vMap.dstLength - y - region.height, region.height)
            : 0;
    region.left = replicate && !(border & BorderSideLeft)
                      ? LeadingRun(hMap.lowBorderCount, x, region.width)
                      : 0;
    region.right =
        replicate && !(border & BorderSideRight)
            ? TrailingRun(hMap.highBorderCount, hMap.dstLength - x - region.width, region.width)
            : 0;
    const int32_t interiorWidth = region.width - region.left - region.right;
    const int32_t interiorHeight = region.height - region.top - region.bottom;
    uint8_t* offsetsEnd = buffer + 4 * (static_cast<size_t>(region.width) + region.height);
    LinearSample* first = reinterpret_cast<LinearSample*>(AlignUp32(offsetsEnd));
    LinearSample* second = reinterpret_cast<LinearSample*>(AlignUp32(reinterpret_cast<uint8_t*>(
        first + 3 * static_cast<size_t>(interiorWidth > 0 ? interiorWidth : 0))));

    // src is the source pixel under the region's top-left corner.
    LinearSource source;
    const intptr_t srcOffset = RegionSourceOffset(*record, dstOffset, srcStep);
    source.origin = OffsetBy(src, -static_cast<int64_t>(srcOffset));
    source.step = srcStep;
    source.width = hMap.srcLength;
    source.height = vMap.srcLength;

    ResizeLinearBorderC3(source, dst, dstStep, region, rowIndices, hMap.indexTable, vTable, hTable);
    if (interiorHeight > 0 && interiorWidth > 0) {
        uint8_t* interior = OffsetBy(dst, static_cast<int64_t>(dstStep) * region.top) +
                            3 * static_cast<size_t>(region.left);
        ResizeLinearInterior(source, interior, dstStep, region, columnOffsets,
                             rowIndices + region.top, hMap.indexTable, vTable + y + region.top,
                             hTable, first, second);
    }
    return RegionStatus(*record, dstSize);
}

}  // namespace ZELK_TIER
}  // namespace zelk
