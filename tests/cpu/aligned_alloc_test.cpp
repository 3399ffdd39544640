#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu/dispatch.h"
#include "scripted_heap.h"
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

// Null, which a refused size gives, never reaches the heap; a block goes
// back to it once.
TEST_P(AlignedAllocTest, FreeOfNullDoesNothing) {
    zelk::test::ScopedHeapScript record(0);
    release()(nullptr);
    EXPECT_EQ(zelk::test::ReadHeapRecord().releases, 0);
    release()(alloc()(16));
    const zelk::test::HeapRecord heap = zelk::test::ReadHeapRecord();
    EXPECT_EQ(heap.allocations, 1);
    EXPECT_EQ(heap.releases, 1);
}

// 2^31 - 1 bytes plus the overhead must not wrap into a tiny block: the
// heap is asked for the whole size and the room below the block, and the
// call either fails (a heap that refuses requests above 2^31 - 1 bytes) or
// returns a block of the full size.
TEST_P(AlignedAllocTest, LargeRequestNearTheLimitDoesNotWrap) {
    const std::size_t least = std::size_t{INT32_MAX} + 64 + sizeof(void*);
    for (std::size_t refuseAbove : {SIZE_MAX, std::size_t{INT32_MAX}}) {
        zelk::test::ScopedHeapScript script(0, refuseAbove);
        uint8_t* p = alloc()(INT32_MAX);
        const zelk::test::HeapRecord heap = zelk::test::ReadHeapRecord();
        ASSERT_EQ(heap.requests.size(), 1u);
        EXPECT_GE(heap.requests[0], least);
        if (refuseAbove != SIZE_MAX) EXPECT_EQ(p, nullptr);
        if (p != nullptr) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
            p[0] = 1;
            p[INT32_MAX - 1] = 1;
            release()(p);
        }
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
