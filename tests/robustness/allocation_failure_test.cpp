// Every allocation a working export makes, failed in turn at every tier:
// the export answers 0, leaves the destination as it was and releases what
// it had obtained.
#include <gtest/gtest.h>

#include "export_case.h"
#include "scoped_setting.h"
#include "scripted_heap.h"
#include "tier_test.h"

namespace {

using namespace zelk::test;

class AllocationFailure : public PerTierTest {};

// A first run with nothing failing counts the allocations; the loop then repeats the same case
// once per allocation, on fresh images built from the same seed.
TEST_P(AllocationFailure, EachResizeAllocationFailsCleanly) {
    ScopedTier forced(tier());
    for (ExportKind kind : {ExportKind::Nearest, ExportKind::Linear}) {
        const ExportCase c = RandomExportCase(kind, 40, 11 + static_cast<int>(kind));
        // How many allocations a successful call makes.
        int32_t allocations = 0;
        {
            ExportImages images(c);
            ScopedHeapScript count(0);
            ASSERT_EQ(CallExport(images), 1) << Describe(c);
            allocations = ReadHeapRecord().allocations;
        }
        // The loop's coverage rests on this count: pass 1 has nothing to release, while pass 2
        // refuses the work buffer after the record was obtained and so checks that the record is
        // given back.
        ASSERT_EQ(allocations, 2) << "a record and a work buffer";
        for (int32_t failAt = 1; failAt <= allocations; ++failAt) {
            SCOPED_TRACE(Describe(c) + ", allocation " + std::to_string(failAt) + " fails");
            ExportImages images(c);
            const std::vector<uint8_t> before = images.dst.bytes;
            // Read once the images and the copy exist, so that blocks they may hold are in the
            // baseline and cannot pass for a leak.
            const int64_t live = ReadHeapRecord().liveBlocks;
            {
                ScopedHeapScript fail(failAt);
                EXPECT_EQ(CallExport(images), 0);
                // The refused request is counted too: failing the first must leave 1, not 0.
                EXPECT_EQ(ReadHeapRecord().allocations, failAt) << "no allocation after a failure";
            }
            EXPECT_EQ(ReadHeapRecord().liveBlocks, live) << "leaked";
            EXPECT_EQ(images.dst.bytes, before) << "wrote the destination";
        }
    }
}

TEST_P(AllocationFailure, ConversionsAllocateNothing) {
    ScopedTier forced(tier());
    for (ExportKind kind : {ExportKind::Bgr, ExportKind::Rgb}) {
        const ExportCase c = RandomExportCase(kind, 40, 21 + static_cast<int>(kind));
        ExportImages images(c);
        // Arms the very first allocation, so a conversion that began to allocate would be refused
        // as well as counted.
        ScopedHeapScript fail(1);
        EXPECT_EQ(CallExport(images), 1) << Describe(c);
        EXPECT_EQ(images.dst.bytes, ExpectedDestination(images, tier())) << Describe(c);
        EXPECT_EQ(ReadHeapRecord().allocations, 0);
    }
}

ZELK_INSTANTIATE_PER_TIER(AllocationFailure);

}  // namespace
