// Values the bilinear resize must give whatever the reference says: the
// halfway case of each family, identities, constant images, which source
// pixels the strips depend on, and how far the tiers may differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "linear_test_helpers.h"
#include "tier_test.h"

namespace zelk {
namespace test {
namespace {

// Resizes small images over the full destination and compares the pixels with values worked out by
// hand, with the source, or with another run. ResizeWhole builds a record for a tier, runs that
// tier with it and hands back the canvas, which the per-tier tests read through origin and Row.
// Two of them also read the border counts straight from a record they build themselves. The last
// test is not per tier, since it holds tiers against one another; it calls Resize directly so that
// several tiers can share one record.
class LinearValues : public PerTierTest {};

TestCanvas ResizeWhole(int tier, const PackedImage& src, ImageSize dst) {
    TestRecord r;
    BuildRecord(&r, InterpolationLinear, tier, ImageSize{src.width, src.height}, dst);
    TestCanvas canvas;
    // EXPECT rather than ASSERT, because an ASSERT returns void and cannot be used in a function
    // that returns a value. After a bad status the caller therefore still goes on to compare the
    // canvas.
    EXPECT_EQ(Resize(tier, src.Source(), r, ImagePoint{0, 0}, dst, BorderReplicate, &canvas),
              StatusOk);
    // origin points into storage. Returning the local by elision or move keeps the same heap
    // block, so origin stays valid; a copy of a canvas would still point into the block of the one
    // it was copied from.
    return canvas;
}

// 100.5 exactly: the float tiers round to even, the fixed-point tiers up.
TEST_P(LinearValues, HalfwayRoundsByFamily) {
    // Both rows are alike, so the vertical pass changes nothing and the result rests on the
    // horizontal mean of 100 and 101.
    PackedImage src = PaddedImage(2, 2, 0, false);
    for (int32_t row = 0; row < 2; ++row) {
        for (int k = 0; k < 3; ++k) {
            src.pixel(row, 0)[k] = 100;
            src.pixel(row, 1)[k] = 101;
        }
    }
    const TestCanvas out = ResizeWhole(tier(), src, ImageSize{1, 1});
    const uint8_t want = zelk::ref::IsFloatTier(tier()) ? 100 : 101;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out.origin[k], want);
}

TEST_P(LinearValues, EqualSizesCopy) {
    Rng rng(0x99u + tier());
    for (ImageSize size :
         {ImageSize{2, 2}, ImageSize{17, 3}, ImageSize{64, 48}, ImageSize{301, 7}}) {
        PackedImage src = PaddedImage(size.width, size.height, 3, true);
        src.FillPixels(&rng);
        const TestCanvas out = ResizeWhole(tier(), src, size);
        for (int32_t row = 0; row < size.height; ++row) {
            // Rows are compared one at a time, 3 * width bytes each, because the canvas has its
            // own step with margins on both sides.
            ASSERT_EQ(0, std::memcmp(out.Row(row), src.pixel(row, 0), 3 * size.width))
                << "row " << row;
        }
    }
}

// Equal inputs give themselves back at any weight; 255 stays 255.
TEST_P(LinearValues, ConstantImagesStayConstant) {
    Rng rng(0x9Au + tier());
    for (uint8_t value : {0, 1, 128, 254, 255}) {
        for (int n = 0; n < 4; ++n) {
            PackedImage src = PaddedImage(rng.Range(2, 40), rng.Range(2, 40), 1, false);
            for (int32_t row = 0; row < src.height; ++row)
                std::memset(src.pixel(row, 0), value, 3 * src.width);
            // Sources are 2 to 39 or 40 pixels a side and destinations start at 1, so the draws
            // can mix enlargement on one axis with reduction on the other.
            const ImageSize dst{rng.Range(1, 90), rng.Range(1, 90)};
            const TestCanvas out = ResizeWhole(tier(), src, dst);
            for (int32_t row = 0; row < dst.height; ++row) {
                for (int32_t b = 0; b < 3 * dst.width; ++b) ASSERT_EQ(out.Row(row)[b], value);
            }
        }
    }
}

// 4x4 to 8x8: row 0 and row 7 come from source rows 0 and 3 alone, columns
// 0 and 7 of the other rows from source columns 0 and 3 alone.
TEST_P(LinearValues, StripsOfATwofoldEnlargement) {
    Rng rng(0x9Bu + tier());
    PackedImage src = PaddedImage(4, 4, 0, false);
    src.FillPixels(&rng);
    TestRecord r;
    BuildRecord(&r, InterpolationLinear, tier(), ImageSize{4, 4}, ImageSize{8, 8});
    const ResizeSpec* s = r.record();
    // With pixel centres aligned, destination 0 falls at 0.5 * 4 / 8 - 0.5 = -0.25, before the
    // first source centre, and destination 7 at 3.25, past the last one at 3. Destinations 1 and 6
    // fall at 0.25 and 2.75, between two source pixels, so each strip is one wide.
    EXPECT_EQ(s->verticalMap.lowBorderCount, 1);
    EXPECT_EQ(s->verticalMap.highBorderCount, 1);
    EXPECT_EQ(s->horizontalMap.lowBorderCount, 1);
    EXPECT_EQ(s->horizontalMap.highBorderCount, 1);
    const TestCanvas before = ResizeWhole(tier(), src, ImageSize{8, 8});
    PackedImage rows = src, columns = src;
    // Replaces all 12 bytes of source rows 1 and 2, then in the other copy the 6 bytes of columns
    // 1 and 2. Whatever output stays the same cannot depend on them.
    for (int32_t row = 1; row < 3; ++row) rng.Fill(rows.pixel(row, 0), 12);
    for (int32_t row = 0; row < 4; ++row) rng.Fill(columns.pixel(row, 1), 6);
    const TestCanvas otherRows = ResizeWhole(tier(), rows, ImageSize{8, 8});
    const TestCanvas otherColumns = ResizeWhole(tier(), columns, ImageSize{8, 8});
    EXPECT_EQ(0, std::memcmp(before.Row(0), otherRows.Row(0), 24));
    EXPECT_EQ(0, std::memcmp(before.Row(7), otherRows.Row(7), 24));
    for (int32_t row = 1; row < 7; ++row) {
        // Byte 0 starts column 0 and byte 21 = 3 * 7 starts column 7; the columns between them may
        // change.
        EXPECT_EQ(0, std::memcmp(before.Row(row), otherColumns.Row(row), 3)) << "row " << row;
        EXPECT_EQ(0, std::memcmp(before.Row(row) + 21, otherColumns.Row(row) + 21, 3))
            << "row " << row;
    }
    // Corners are the source corners.
    EXPECT_EQ(0, std::memcmp(before.Row(0), src.pixel(0, 0), 3));
    EXPECT_EQ(0, std::memcmp(before.Row(7) + 21, src.pixel(3, 3), 3));
}

TEST_P(LinearValues, EvenReductionHasNoStrips) {
    // At 2:1 destination 0 falls at 0.5 and destination 319 at 638.5, so both neighbours lie
    // within 0 to 639 and no pixel needs replicating. The 480 rows work out alike, ending at
    // 478.5.
    TestRecord r;
    BuildRecord(&r, InterpolationLinear, tier(), ImageSize{640, 480}, ImageSize{320, 240});
    EXPECT_EQ(r.record()->verticalMap.lowBorderCount, 0);
    EXPECT_EQ(r.record()->verticalMap.highBorderCount, 0);
    EXPECT_EQ(r.record()->horizontalMap.lowBorderCount, 0);
    EXPECT_EQ(r.record()->horizontalMap.highBorderCount, 0);
}

ZELK_INSTANTIATE_PER_TIER(LinearValues);

// One record run through every fixed-point tier's driver gives one image;
// the float tiers stay within one of it per channel value.
TEST(LinearTiers, FixedTiersAgreeFloatTiersWithinOne) {
    Rng rng(0xAB1u);
    for (int n = 0; n < 30; ++n) {
        const ImageSize srcSize{rng.Range(2, 200), rng.Range(2, 200)};
        const ImageSize dstSize{rng.Range(1, 200), rng.Range(1, 200)};
        SCOPED_TRACE(testing::Message() << srcSize.width << "x" << srcSize.height << " -> "
                                        << dstSize.width << "x" << dstSize.height);
        PackedImage src = PaddedImage(srcSize.width, srcSize.height, 0, false);
        src.FillPixels(&rng);
        // The record comes from one tier and is run by others, so its contents have to mean the
        // same to each fixed-point tier.
        for (int builder : {2, 6}) {
            if (!TierAvailable(builder)) continue;
            TestRecord r;
            BuildRecord(&r, InterpolationLinear, builder, srcSize, dstSize);
            TestCanvas first;
            ASSERT_EQ(
                Resize(2, src.Source(), r, ImagePoint{0, 0}, dstSize, BorderReplicate, &first),
                StatusOk);
            for (int t = 3; t <= 6; ++t) {
                if (!TierAvailable(t)) continue;
                TestCanvas other;
                ASSERT_EQ(
                    Resize(t, src.Source(), r, ImagePoint{0, 0}, dstSize, BorderReplicate, &other),
                    StatusOk);
                // The whole storage is compared, so a write into the margins by one tier alone
                // fails as well.
                ASSERT_TRUE(SameCanvas(other, first))
                    << "record of tier " << builder << ", tier " << t;
            }
            for (int t = 0; t <= 1; ++t) {
                if (!TierAvailable(t)) continue;
                // The float tiers get a record built for themselves, not the shared one. Both
                // canvases are sized from dstSize, so byte b is the same position in each.
                const TestCanvas f = ResizeWhole(t, src, dstSize);
                for (size_t b = 0; b < f.storage.size(); ++b) {
                    ASSERT_LE(std::abs(int(f.storage[b]) - int(first.storage[b])), 1)
                        << "tier " << t << " byte " << b;
                }
            }
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace zelk
