// Nearest-neighbour setup: the record header and, per axis, the source
// position each destination position copies. Every tier runs the same
// checks and writes the same header; only the evaluation of the index
// formula differs (see nearest_index.inl).
#include "common/tier_unit.h"

#include "resize/nearest_index.inl"
#include "resize/resize_region.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

void DescribeAxis(AxisMap& map, int32_t srcLength, int32_t dstLength, int32_t* indexTable) {
    SetAxisLengths(&map, srcLength, dstLength);
    map.indexTable = indexTable;
    map.fractionTable = nullptr;
    map.weightTable = nullptr;
    map.reserved = 0;
    map.lowBorderCount = 0;
    map.highBorderCount = 0;
}

}  // namespace

int32_t InitResizeNearest(ImageSize srcSize, ImageSize dstSize, uint8_t* spec) {
    const int32_t checked = CheckSetupArguments(srcSize, dstSize, spec);
    if (checked != StatusOk) return checked;

    ResizeSpec* record = LocateResizeSpec(spec);
    record->magic = kResizeSpecMagic;
    record->kind = InterpolationNearest;
    record->horizontalRadius = 0;
    record->verticalRadius = 0;
    record->antialiasing = 0;

    int32_t* rowTable = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(record) +
                                                   kResizeSpecPayloadOffset);
    int32_t* columnTable = rowTable + dstSize.height;
    DescribeAxis(record->verticalMap, srcSize.height, dstSize.height, rowTable);
    DescribeAxis(record->horizontalMap, srcSize.width, dstSize.width, columnTable);

    FillNearestIndexTable(rowTable, uint32_t(srcSize.height), uint32_t(dstSize.height));
    FillNearestIndexTable(columnTable, uint32_t(srcSize.width), uint32_t(dstSize.width));

    for (int32_t& word : record->reserved) word = 0;
    return StatusOk;
}

}  // namespace ZELK_TIER
}  // namespace zelk
