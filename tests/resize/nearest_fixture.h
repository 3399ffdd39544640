// Records, work buffers and images for the nearest-neighbour engine tests,
// built with one tier's variants as the dispatch tables reach them.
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

// A nearest record built by `tier` in a heap block of the queried size; the
// block never moves, so the record's table pointers stay valid.
class NearestRecord {
public:
    NearestRecord(int tier, ImageSize src, ImageSize dst)
        : block_(NearestSpecSize(src, dst)) {
        EXPECT_EQ(kInitResizeNearestTable[tier](src, dst, block_.data()), StatusOk);
    }
    uint8_t* spec() { return block_.data(); }
    const ResizeSpec& record() { return *LocateResizeSpec(block_.data()); }
    ResizeSpec& mutableRecord() { return *LocateResizeSpec(block_.data()); }

private:
    std::vector<uint8_t> block_;
};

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
