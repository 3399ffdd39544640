// Record sizes, work buffers and the tier fixture for the nearest-neighbour
// engine tests, with one tier's variants as the dispatch tables reach them.
// Records are TestRecords (resize_fixture.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/types.h"
#include "cpu/dispatch.h"
#include "packed_image.h"
#include "reference_nearest.h"
#include "resize/resize_spec.h"
#include "resize_fixture.h"
#include "tier_test.h"

namespace zelk {
namespace test {

inline uint32_t NearestSpecSize(ImageSize src, ImageSize dst) {
    return ResizeSpecSize(0, InterpolationNearest, src, dst);
}

// A work buffer of the size the tier's query gives for a region.
inline std::vector<uint8_t> NearestWorkBuffer(int tier, const uint8_t* spec, ImageSize region) {
    return std::vector<uint8_t>(WorkBufferSize(tier, spec, region));
}

// Base for the nearest suites: the tier's resize as the dispatch table
// reaches it, and whether the tier builds its tables with the fused formula.
class NearestTierTest : public PerTierTest {
protected:
    int32_t Resize(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                   ImagePoint offset, ImageSize size, const uint8_t* spec,
                   uint8_t* buffer) const {
        return kResizeNearestC3Table[tier()](src, srcStep, dst, dstStep, offset, size, spec,
                                             buffer);
    }
    bool fused() const { return ref::TierFusesNearestIndex(tier()); }
};

}  // namespace test
}  // namespace zelk
