#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "cpu/dispatch.h"
#include "tier_test.h"

namespace {

using zelk::AlignedAllocFn;
using zelk::AlignedFreeFn;

// The three builds of the allocator, as the tables reach them.
class AlignedAllocTest : public zelk::test::PerTierTest {
protected:
    AlignedAllocFn* alloc() const { return zelk::kAlignedAllocTable[tier()]; }
    AlignedFreeFn* release() const { return zelk::kAlignedFreeTable[tier()]; }
};

TEST_P(AlignedAllocTest, RefusesSizesOfZeroAndBelow) {
    for (int32_t size : {0, -1, -5, INT32_MIN}) EXPECT_EQ(alloc()(size), nullptr) << size;
}

TEST_P(AlignedAllocTest, BlocksAreAlignedAndUsableToTheLastByte) {
    // Many sizes so the heap hands out raw blocks at many offsets; the
    // allocator's own bookkeeping word must survive writes to every byte.
    for (int32_t size = 1; size < 300; size += 7) {
        uint8_t* p = alloc()(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        std::memset(p, 0xA5, static_cast<size_t>(size));
        release()(p);
    }
}

TEST_P(AlignedAllocTest, FreeOfNullDoesNothing) { release()(nullptr); }

TEST_P(AlignedAllocTest, LargeRequestNearTheLimitDoesNotWrap) {
    // 2^31 - 1 bytes plus the overhead must not wrap into a tiny block: the
    // call either fails or returns a block of the full size.
    uint8_t* p = alloc()(INT32_MAX);
    if (p != nullptr) {
        p[0] = 1;
        p[INT32_MAX - 1] = 1;
        release()(p);
    }
}

ZELK_INSTANTIATE_PER_TIER(AlignedAllocTest);

TEST(AlignedAllocTable, HigherTiersReuseTheThreeBuilds) {
    // Slots 0,1,2,2,1,1,1.
    const int expected[zelk::kTierCount] = {0, 1, 2, 2, 1, 1, 1};
    for (int t = 0; t < zelk::kTierCount; ++t) {
        EXPECT_EQ(zelk::kAlignedAllocTable[t], zelk::kAlignedAllocTable[expected[t]]) << t;
        EXPECT_EQ(zelk::kAlignedFreeTable[t], zelk::kAlignedFreeTable[expected[t]]) << t;
    }
    EXPECT_NE(zelk::kAlignedAllocTable[0], zelk::kAlignedAllocTable[1]);
    EXPECT_NE(zelk::kAlignedAllocTable[1], zelk::kAlignedAllocTable[2]);
}

}  // namespace
