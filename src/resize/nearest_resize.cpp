// Nearest-neighbour resize of three-channel images: checks, the region cut to
// the record's destination image, the work-buffer tables of byte offsets and
// the copy.
#include "common/tier_unit.h"

#include <stdint.h>

#include "cpu/core_cache.h"
#include "resize/nearest_copy.inl"
#include "resize/resize_region.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

// Region columns that may move four bytes at once: never the last one (its
// fourth byte lies outside the region), and only while the source column
// lies before the last source column the record ever reads, so the fourth
// byte still belongs to the same source row.
int32_t CountWideColumns(const AxisMap& columns, int32_t x, int32_t width) {
    const int32_t lastSourceColumn = columns.indexTable[columns.dstLength - 1];
    const int32_t* indices = columns.indexTable + x;
    int32_t wide = width - 1;
    while (wide > 0 && indices[wide - 1] >= lastSourceColumn) --wide;
    return wide;
}

#if UINTPTR_MAX > 0xFFFFFFFFu
inline bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Whether every byte offset of the region fits the 32-bit tables. Indices
// never decrease along a table, so the first and last entries bound them.
bool OffsetsFitTables(int32_t srcStep, intptr_t srcOffset, const int32_t* rowIndices,
                      int32_t height, const int32_t* columnIndices, int32_t width) {
    return FitsInt32(3 * int64_t(columnIndices[width - 1])) &&
           FitsInt32(int64_t(srcStep) * rowIndices[0] - srcOffset) &&
           FitsInt32(int64_t(srcStep) * rowIndices[height - 1] - srcOffset);
}
#endif

#if ZELK_HAS_PSHUFB
// Whether the row blocks stream (RowLayout::streamBlocks): every row on a
// 16-byte boundary, rows apart, and the source bytes the region reads (its
// source rows, from its first source column to its last) and the
// destination bytes together larger than the core's cache.
bool StreamsBlocks(const uint8_t* dst, int32_t dstStep, const BufferOffset* rowOffsets,
                   int32_t height, const int32_t* columnIndices, int32_t width) {
    if ((reinterpret_cast<uintptr_t>(dst) & 15) != 0 || dstStep % 16 != 0) return false;
    if ((dstStep < 0 ? -int64_t(dstStep) : int64_t(dstStep)) < 3 * int64_t(width)) return false;
    uint64_t sourceRows = 1;
    for (int32_t i = 1; i < height; ++i) sourceRows += rowOffsets[i] != rowOffsets[i - 1];
    const uint64_t rowSpan = 3 * uint64_t(columnIndices[width - 1] - columnIndices[0] + 1);
    return StreamsStores(sourceRows * rowSpan, 3 * uint64_t(width) * uint64_t(height));
}
#endif

}  // namespace

int32_t ResizeNearestC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        ImagePoint dstOffset, ImageSize dstSize, const uint8_t* spec,
                        uint8_t* buffer) {
    const ResizeSpec* record = nullptr;
    const int32_t checked = CheckResizeArguments(src, dst, spec, buffer, dstOffset, dstSize,
                                                 InterpolationNearest, &record);
    if (checked != StatusOk) return checked;
    const AxisMap& rows = record->verticalMap;
    const AxisMap& columns = record->horizontalMap;

    const int32_t width = CutRegionLength(dstSize.width, columns.dstLength, dstOffset.x);
    const int32_t height = CutRegionLength(dstSize.height, rows.dstLength, dstOffset.y);
    const int32_t status = RegionStatus(*record, dstSize);
    const intptr_t srcOffset = RegionSourceOffset(*record, dstOffset, srcStep);
    const int32_t* columnIndices = columns.indexTable + dstOffset.x;
    const int32_t* rowIndices = rows.indexTable + dstOffset.y;

#if UINTPTR_MAX > 0xFFFFFFFFu
    if (!OffsetsFitTables(srcStep, srcOffset, rowIndices, height, columnIndices, width)) {
        CopyPixelsFromIndicesC3(src - srcOffset, srcStep, dst, dstStep, width, height,
                                rowIndices, columnIndices);
        return status;
    }
#endif

    RowLayout layout = {};
    layout.width = width;
    layout.windowBytes = 16;
    uint8_t* tables = buffer;
#if ZELK_HAS_PSHUFB
    tables += PlanShuffleBlocks(layout, columnIndices, columns.srcLength, buffer);
#endif
    // The columns the blocks leave, then the rows. In 32-bit builds the
    // offsets wrap modulo 2^32 like the addresses do.
    BufferOffset* columnOffsets = reinterpret_cast<BufferOffset*>(tables);
    const int32_t pixelColumns = width - layout.firstPixelColumn;
    for (int32_t j = 0; j < pixelColumns; ++j) {
        columnOffsets[j] =
            static_cast<int32_t>(ByteOffset(3, columnIndices[layout.firstPixelColumn + j]));
    }
    BufferOffset* rowOffsets = columnOffsets + pixelColumns;
    for (int32_t i = 0; i < height; ++i) {
        rowOffsets[i] = static_cast<int32_t>(
            static_cast<uintptr_t>(ByteOffset(srcStep, rowIndices[i])) -
            static_cast<uintptr_t>(srcOffset));
    }
    layout.columnOffsets = columnOffsets;
    layout.wideColumns = CountWideColumns(columns, dstOffset.x, width);
    layout.prefetchRows = rows.srcLength > rows.dstLength;
#if ZELK_HAS_PSHUFB
    layout.streamBlocks = StreamsBlocks(dst, dstStep, rowOffsets, height, columnIndices, width);
#endif
    CopyPixelsC3(src, dst, dstStep, height, rowOffsets, layout);
    return status;
}

}  // namespace ZELK_TIER
}  // namespace zelk
