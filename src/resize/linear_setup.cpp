// Bilinear setup: the record header and, per axis, which two source
// samples each destination position blends and with what weight. All the
// division and rounding of the geometry happens here, once per destination
// row and column. The float tiers keep float fractions, the fixed-point
// tiers Q14 weights; the AVX2 tier forms the source coordinate with one
// fused multiply-add.
#include "common/tier_unit.h"

#include <math.h>

#include "resize/linear_common.h"
#include "resize/linear_routines.h"
#include "resize/resize_region.h"
#include "resize/resize_spec.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

#if ZELK_LINEAR_FLOAT_TIER
using LinearTableEntry = float;
#else
using LinearTableEntry = int16_t;
#endif

// Source coordinate of destination position i: centres of the two grids
// aligned, (i + 0.5) * ratio - 0.5, kept as a double.
static inline double SourceCoordinate(int32_t i, double ratio) {
    const double centre = static_cast<double>(i) + 0.5;
#if ZELK_HAS_AVX2
    return fma(centre, ratio, -0.5);
#else
    return StoredDouble(centre * ratio - 0.5);
#endif
}

static inline void SetAxisTables(AxisMap* map, int32_t* indices, LinearTableEntry* entries) {
    map->indexTable = indices;
#if ZELK_LINEAR_FLOAT_TIER
    map->fractionTable = entries;
    map->weightTable = nullptr;
#else
    map->fractionTable = nullptr;
    map->weightTable = entries;
#endif
    map->reserved = 0;
}

}  // namespace

#if ZELK_LINEAR_FLOAT_TIER
void BuildLinearAxis(AxisMap* map, float* fractions, int32_t radius) {
#else
void BuildLinearAxis(AxisMap* map, int16_t* weights, int32_t radius, int32_t pairs) {
    if (radius != 1) {
        // Only the two-tap kernel has a fixed-point form.
        map->lowBorderCount = 0;
        map->highBorderCount = 0;
        return;
    }
#endif
    const double ratio = ReducedRatio(*map);
    const double lowLimit = static_cast<double>(radius - 1);
    const double highLimit = static_cast<double>(map->srcLength) - static_cast<double>(radius);
    int32_t* indices = map->indexTable;
    int32_t lowCount = 0;
    int32_t highCount = 0;
    for (int32_t i = 0; i < map->dstLength; ++i) {
        const double x = SourceCoordinate(i, ratio);
        const double k = floor(x);
        indices[i] = static_cast<int32_t>(k);
#if ZELK_LINEAR_FLOAT_TIER
        fractions[i] = static_cast<float>(x - k);
#else
        // Truncated, not rounded; 1e-7 lifts a product that the rounding of x
        // left a hair below a whole number (8191.999999999998) onto it.
        const int32_t e = static_cast<int32_t>((x - k) * 16384.0 + 1e-7);
        if (pairs == 1) {
            weights[2 * static_cast<size_t>(i)] = static_cast<int16_t>(kLinearWeightOne - e);
            weights[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(e);
        } else {
            weights[i] = static_cast<int16_t>(e);
        }
#endif
        if (x < lowLimit) ++lowCount;
        if (x >= highLimit) ++highCount;
    }
    map->lowBorderCount = lowCount;
    map->highBorderCount = highCount;
}

int32_t InitResizeLinear(ImageSize srcSize, ImageSize dstSize, uint8_t* spec) {
    const int32_t checked = CheckSetupArguments(srcSize, dstSize, spec);
    if (checked != StatusOk) return checked;
    if (srcSize.width < 2 || srcSize.height < 2) return StatusSizeError;  // two taps per axis

    ResizeSpec* record = LocateResizeSpec(spec);
    record->magic = kResizeSpecMagic;
    record->kind = InterpolationLinear;
    record->horizontalRadius = 1;
    record->verticalRadius = 1;
    record->antialiasing = 0;
    SetAxisLengths(&record->verticalMap, srcSize.height, dstSize.height);
    SetAxisLengths(&record->horizontalMap, srcSize.width, dstSize.width);

    // Packed tables: vertical indices, horizontal indices, vertical entries,
    // horizontal entries (float fractions, or a single Q14 weight per row and
    // a weight pair per column).
    const size_t dstW = static_cast<size_t>(dstSize.width);
    const size_t dstH = static_cast<size_t>(dstSize.height);
    uint8_t* payload = reinterpret_cast<uint8_t*>(record) + kResizeSpecPayloadOffset;
    int32_t* verticalIndices = reinterpret_cast<int32_t*>(payload);
    int32_t* horizontalIndices = verticalIndices + dstH;
    LinearTableEntry* verticalEntries =
        reinterpret_cast<LinearTableEntry*>(horizontalIndices + dstW);
    LinearTableEntry* horizontalEntries = verticalEntries + dstH;
    SetAxisTables(&record->verticalMap, verticalIndices, verticalEntries);
    SetAxisTables(&record->horizontalMap, horizontalIndices, horizontalEntries);

#if ZELK_LINEAR_FLOAT_TIER
    BuildLinearAxis(&record->verticalMap, verticalEntries, 1);
    BuildLinearAxis(&record->horizontalMap, horizontalEntries, record->horizontalRadius);
#else
    BuildLinearAxis(&record->verticalMap, verticalEntries, 1, 0);
    BuildLinearAxis(&record->horizontalMap, horizontalEntries, record->horizontalRadius, 1);
#endif

    // The record format sets these words once the tables are complete.
    for (int r = 0; r < 4; ++r) record->reserved[r] = 1;
    return StatusOk;
}

}  // namespace ZELK_TIER
}  // namespace zelk
