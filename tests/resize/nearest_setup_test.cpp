/*
 * Checks the setup that fills a nearest-neighbour resize record, reached through the init table
 * entry of the tier under test. Tests build a record, either in a TestRecord or with Init in a
 * block of their own, then locate its header and read the index tables through the two axis maps.
 * Expected indices come from worked examples or from a reference given the same lengths and the
 * tier's fused() setting, since fused and separate rounding can pick different pixels. Further
 * tests cover header fields, table layout, writes outside the record and the order of the argument
 * checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/dispatch.h"
#include "guarded_memory.h"
#include "nearest_fixture.h"
#include "random.h"
#include "reference_nearest.h"
#include "resize/resize_spec.h"
#include "tier_test.h"

namespace {

using zelk::ImageSize;
using zelk::InterpolationNearest;
using zelk::ResizeSpec;
using zelk::StatusOk;
using zelk::test::BuildRecord;
using zelk::test::GuardedBlock;
using zelk::test::GuardSide;
using zelk::test::TestRecord;

// Init calls the setup directly, for tests that choose the block's address, fill or size
// themselves or pass no block at all.
class NearestSetupTest : public zelk::test::NearestTierTest {
protected:
    int32_t Init(ImageSize src, ImageSize dst, uint8_t* spec) const {
        return zelk::kInitResizeNearestTable[tier()](src, dst, spec);
    }

    // Copies the entries so that a whole table compares with one ==, length included. The raw
    // pointer carries no length, so the caller must pass the destination length of the axis the
    // table belongs to.
    static std::vector<int32_t> Table(const int32_t* table, int32_t length) {
        return std::vector<int32_t>(table, table + length);
    }
};

// One axis with the source index expected at each destination position. indices must hold exactly
// dst entries, because it is compared with a copy of that length.
struct AxisCase {
    int32_t src;
    int32_t dst;
    std::vector<int32_t> indices;
};

TEST_P(NearestSetupTest, WorkedExamplesOnBothAxes) {
    // Destination position i has its centre at (i + 0.5) * src / dst, and the index is the source
    // pixel holding that centre. For 6 -> 4 the centres 0.75, 2.25, 3.75 and 5.25 give 0, 2, 3 and
    // 5. A centre on a whole number takes the lower pixel: in 4 -> 3 the middle one is 1.5 * 4 / 3
    // = 2 and gives 1.
    const AxisCase cases[] = {
        {4, 2, {0, 2}},
        {2, 4, {0, 0, 1, 1}},
        {3, 2, {0, 2}},
        {6, 4, {0, 2, 3, 5}},
        {4, 3, {0, 1, 3}},
        {10, 4, {1, 3, 6, 8}},
        {3, 9, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
        {5, 5, {0, 1, 2, 3, 4}},
        {1, 6, {0, 0, 0, 0, 0, 0}},
        {640, 8, {39, 119, 199, 279, 359, 439, 519, 599}},  // centres 40, 120, ...: lower
    };
    for (const AxisCase& c : cases) {
        // The same axis vertically and, against a different vertical axis,
        // horizontally.
        TestRecord rows;
        // The other axis, 7 -> 3, has the indices 1, 3, 5, which begin none of the expected lists,
        // so a setup that swapped the axes would fail.
        EXPECT_EQ(BuildRecord(&rows, InterpolationNearest, tier(), {7, c.src}, {3, c.dst}),
                  StatusOk);
        EXPECT_EQ(Table(rows.record()->verticalMap.indexTable, c.dst), c.indices)
            << c.src << " -> " << c.dst;
        TestRecord columns;
        EXPECT_EQ(BuildRecord(&columns, InterpolationNearest, tier(), {c.src, 7}, {c.dst, 3}),
                  StatusOk);
        EXPECT_EQ(Table(columns.record()->horizontalMap.indexTable, c.dst), c.indices)
            << c.src << " -> " << c.dst;
    }
}

TEST_P(NearestSetupTest, HalvingTakesTheEvenPositions) {
    TestRecord halved;
    EXPECT_EQ(BuildRecord(&halved, InterpolationNearest, tier(), {640, 480}, {320, 240}), StatusOk);
    const int32_t* columns = halved.record()->horizontalMap.indexTable;
    // The ratio is 2, so the centre (i + 0.5) * 2 = 2i + 1 is whole and the lower pixel 2i is
    // taken. ASSERT stops at the first wrong column instead of reporting hundreds.
    for (int32_t i = 0; i < 320; ++i) ASSERT_EQ(columns[i], 2 * i) << i;
}

// Whole-number centres: exactly 2^20 still takes the lower pixel (the 1e-10
// term is more than half a unit in the last place below 2^20); above 2^20
// the term vanishes and the upper pixel is taken.
TEST_P(NearestSetupTest, BoundaryCentresAroundTwoToTheTwenty) {
    TestRecord exactly;
    EXPECT_EQ(BuildRecord(&exactly, InterpolationNearest, tier(), {2097152, 1}, {1, 1}), StatusOk);
    // The only centre is 0.5 * 2097152 = 1048576, exactly 2^20.
    EXPECT_EQ(exactly.record()->horizontalMap.indexTable[0], 1048575);

    TestRecord above;
    EXPECT_EQ(BuildRecord(&above, InterpolationNearest, tier(), {2097152, 1}, {1048576, 1}),
              StatusOk);
    const int32_t* columns = above.record()->horizontalMap.indexTable;
    // Column 524287 has its centre at 1048575, still below 2^20, and takes the pixel before it.
    // Column 524288 has its centre at 1048577 and takes that very pixel, so these neighbours lie
    // three apart although the ratio is 2.
    EXPECT_EQ(columns[524287], 1048574);
    EXPECT_EQ(columns[524288], 1048577);
}

// A centre that is exactly whole in real arithmetic, where the fused
// evaluation lands below it and the separately rounded one on it.
TEST_P(NearestSetupTest, FusedEvaluationMovesACentreOnALongAxis) {
    TestRecord record;
    EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {116939226, 1}, {11, 1}),
              StatusOk);
    // The centre of column 5 is 5.5 * 116939226 / 11 = 58469613. That is far above 2^20, where the
    // 1e-10 term no longer pulls a whole centre down, so rounding alone decides between the two
    // pixels.
    EXPECT_EQ(record.record()->horizontalMap.indexTable[5], fused() ? 58469612 : 58469613);
}

TEST_P(NearestSetupTest, TablesMatchTheReferenceOnRandomLengths) {
    zelk::test::Rng rng(0x5E7u + tier());
    for (int round = 0; round < 300; ++round) {
        int32_t srcLength;
        int32_t dstLength;
        switch (round % 3) {
        case 0:  // short axes, both directions
            srcLength = rng.Range(1, 3000);
            dstLength = rng.Range(1, 3000);
            break;
        case 1:  // long source axes, where fused and unfused can part
            srcLength = rng.Range(262145, INT32_MAX);
            dstLength = rng.Range(1, 2000);
            break;
        default:  // a multiple of the destination: many whole-number centres
            dstLength = rng.Range(1, 2000);
            // Dividing INT32_MAX by the destination first keeps the product within int32_t. With a
            // ratio k the centres are (i + 0.5) * k, which are whole when k is even: 10 -> 5 has
            // 1, 3, 5, 7 and 9.
            srcLength = dstLength * rng.Range(1, INT32_MAX / dstLength);
            break;
        }
        const int32_t rowsSrc = rng.Range(1, 5000);
        const int32_t rowsDst = rng.Range(1, 200);
        TestRecord record;
        EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {srcLength, rowsSrc},
                              {dstLength, rowsDst}),
                  StatusOk);
        // The reference has to round the way the tier does. With the wrong fused() value a correct
        // table could differ from it by one pixel on a long axis.
        ASSERT_EQ(Table(record.record()->horizontalMap.indexTable, dstLength),
                  zelk::ref::NearestIndexTable(srcLength, dstLength, fused()))
            << srcLength << " -> " << dstLength;
        ASSERT_EQ(Table(record.record()->verticalMap.indexTable, rowsDst),
                  zelk::ref::NearestIndexTable(rowsSrc, rowsDst, fused()))
            << rowsSrc << " -> " << rowsDst;
    }
}

TEST_P(NearestSetupTest, HeaderFieldsAndTableLayout) {
    // The 0xCD fill gives the zero and null checks below their force: a field the setup left alone
    // would read as 0xCD bytes.
    std::vector<uint8_t> block(zelk::test::NearestSpecSize({640, 480}, {100, 75}), 0xCD);
    ASSERT_EQ(Init({640, 480}, {100, 75}, block.data()), zelk::StatusOk);
    const ResizeSpec& r = *zelk::LocateResizeSpec(block.data());
    EXPECT_EQ(r.magic, zelk::kResizeSpecMagic);
    EXPECT_EQ(r.kind, zelk::InterpolationNearest);
    EXPECT_EQ(r.horizontalRadius, 0);
    EXPECT_EQ(r.verticalRadius, 0);
    EXPECT_EQ(r.antialiasing, 0);
    for (int32_t word : r.reserved) EXPECT_EQ(word, 0);

    // The tables start at a fixed offset from the record, not from the block, whose start may lie
    // up to 63 bytes earlier.
    const int32_t* payload = reinterpret_cast<const int32_t*>(
        reinterpret_cast<const uint8_t*>(&r) + zelk::kResizeSpecPayloadOffset);
    // The row table comes first with its 75 entries, so the column table starts at payload + 75.
    // Both axes reduce to 32 and 5, so only the full lengths and the table pointers tell the two
    // maps apart.
    struct Expected {
        const zelk::AxisMap& map;
        int32_t src, dst;
        uint32_t srcReduced, dstReduced;
        const int32_t* table;
    };
    // gcd(480, 75) = 15, gcd(640, 100) = 20.
    const Expected maps[] = {{r.verticalMap, 480, 75, 32, 5, payload},
                             {r.horizontalMap, 640, 100, 32, 5, payload + 75}};
    for (const Expected& e : maps) {
        EXPECT_EQ(e.map.srcLength, e.src);
        EXPECT_EQ(e.map.dstLength, e.dst);
        EXPECT_EQ(e.map.srcReduced, e.srcReduced);
        EXPECT_EQ(e.map.dstReduced, e.dstReduced);
        EXPECT_EQ(e.map.indexTable, e.table);
        EXPECT_EQ(e.map.fractionTable, nullptr);
        EXPECT_EQ(e.map.weightTable, nullptr);
        EXPECT_EQ(e.map.reserved, 0u);
        EXPECT_EQ(e.map.lowBorderCount, 0);
        EXPECT_EQ(e.map.highBorderCount, 0);
    }
}

// Each pair is divided by its greatest common divisor: 1920 and 1280 share 640 and give 3 and 2.
// The neighbours 1000000 and 999999 share only 1 and stay as they are.
TEST_P(NearestSetupTest, ReducedLengthsAreCoprimeQuotients) {
    const struct {
        int32_t src, dst;
        uint32_t srcReduced, dstReduced;
    } cases[] = {{1920, 1280, 3, 2}, {1280, 1920, 2, 3}, {7, 7, 1, 1},
                 {1, 1000, 1, 1000}, {INT32_MAX, 1, INT32_MAX, 1}, {1000000, 999999, 1000000, 999999}};
    for (const auto& c : cases) {
        TestRecord record;
        EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {c.src, 1}, {c.dst, 1}),
                  StatusOk);
        EXPECT_EQ(record.record()->horizontalMap.srcReduced, c.srcReduced) << c.src;
        EXPECT_EQ(record.record()->horizontalMap.dstReduced, c.dstReduced) << c.src;
    }
}

// The record lands at the block's first 64-byte boundary; the tables and
// every other byte of the block outside the record stay as they were.
TEST_P(NearestSetupTest, UnalignedBlocksHoldTheSameRecordAndNothingElseChanges) {
    const ImageSize src = {333, 77};
    const ImageSize dst = {123, 45};
    const uint32_t specSize = zelk::test::NearestSpecSize(src, dst);
    TestRecord aligned;
    EXPECT_EQ(BuildRecord(&aligned, InterpolationNearest, tier(), src, dst), StatusOk);
    // The header part plus 4 bytes per index, here 4 * (123 + 45) = 672 bytes of tables.
    const size_t recordBytes = zelk::kResizeSpecPayloadOffset + 4 * (dst.width + dst.height);
    // With a shift of at most 63, at least 65 bytes remain behind the block, so the scan below
    // also sees writes just past its end.
    std::vector<uint8_t> storage(specSize + 128);
    // Sixty-four successive shifts meet each offset from a 64-byte boundary once, wherever the
    // vector's storage happens to start.
    for (size_t shift = 0; shift < 64; ++shift) {
        std::memset(storage.data(), 0xCD, storage.size());
        uint8_t* block = storage.data() + shift;
        ASSERT_EQ(Init(src, dst, block), zelk::StatusOk);
        const uint8_t* record = reinterpret_cast<const uint8_t*>(zelk::LocateResizeSpec(block));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(record) % 64, 0u);
        ASSERT_LT(size_t(record - block), 64u);
        // The queried size must cover the bytes skipped to reach the boundary as well as the
        // record itself.
        ASSERT_LE(size_t(record - block) + recordBytes, specSize);
        for (const uint8_t* p = storage.data(); p < storage.data() + storage.size(); ++p) {
            if (p >= record && p < record + recordBytes) continue;
            ASSERT_EQ(*p, 0xCD) << "byte " << (p - record) << " from the record, shift " << shift;
        }
        const ResizeSpec& r = *zelk::LocateResizeSpec(block);
        // Tables are compared by content, because the pointers in each header are addresses inside
        // its own block and differ between the two records.
        ASSERT_EQ(Table(r.verticalMap.indexTable, dst.height),
                  Table(aligned.record()->verticalMap.indexTable, dst.height));
        ASSERT_EQ(Table(r.horizontalMap.indexTable, dst.width),
                  Table(aligned.record()->horizontalMap.indexTable, dst.width));
    }
}

// A block of exactly the queried size against a no-access page on either
// side, at many lengths so the tables end at every alignment.
TEST_P(NearestSetupTest, StaysInsideAGuardedBlockOfTheQueriedSize) {
    for (int32_t width = 1; width <= 40; ++width) {
        for (int32_t height : {1, 2, 3, 5, 8, 33}) {
            const ImageSize src = {3 * width + 1, height + 7};
            const ImageSize dst = {width, height};
            const uint32_t specSize = zelk::test::NearestSpecSize(src, dst);
            for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
                GuardedBlock block(specSize, side);
                ASSERT_EQ(Init(src, dst, block.data()), zelk::StatusOk);
                const ResizeSpec& r = *zelk::LocateResizeSpec(block.data());
                // The column table is stored last, so this reads the final entry of the payload.
                // For width 1 the source is 4 wide, the centre is 2 and the index is 1.
                ASSERT_EQ(r.horizontalMap.indexTable[width - 1],
                          zelk::ref::NearestIndex(src.width, width, width - 1, fused()));
            }
        }
    }
}

// Each check in its order; a failure writes nothing.
TEST_P(NearestSetupTest, ChecksInOrderAndWriteNothing) {
    // The order is null pointer, then a zero length in either image, then a negative one. Rows
    // with several errors pin it down: the first also has zero and negative lengths but reports
    // the null pointer, and {-4, 4} -> {2, 0} reports the zero rather than the -4.
    struct Case {
        ImageSize src, dst;
        bool nullSpec;
        int32_t status;
    } cases[] = {
        {{0, -1}, {-1, 0}, true, zelk::StatusNullPointer},
        {{4, 4}, {2, 2}, true, zelk::StatusNullPointer},
        {{0, 4}, {2, 2}, false, zelk::StatusNoOperation},
        {{4, 0}, {2, 2}, false, zelk::StatusNoOperation},
        {{4, 4}, {0, 2}, false, zelk::StatusNoOperation},
        {{4, 4}, {2, 0}, false, zelk::StatusNoOperation},
        {{-4, 4}, {2, 0}, false, zelk::StatusNoOperation},
        {{-4, 4}, {2, 2}, false, zelk::StatusSizeError},
        {{4, -4}, {2, 2}, false, zelk::StatusSizeError},
        {{4, 4}, {-2, 2}, false, zelk::StatusSizeError},
        {{4, 4}, {2, INT32_MIN}, false, zelk::StatusSizeError},
    };
    std::vector<uint8_t> block(4096, 0xCD);
    for (const Case& c : cases) {
        EXPECT_EQ(Init(c.src, c.dst, c.nullSpec ? nullptr : block.data()), c.status)
            << c.src.width << "x" << c.src.height << " -> " << c.dst.width << "x"
            << c.dst.height;
        // The fill is not renewed between cases, so the whole block is checked after each one and
        // a stray write stops the test at the case that made it.
        for (uint8_t b : block) ASSERT_EQ(b, 0xCD);
    }
}

ZELK_INSTANTIATE_PER_TIER(NearestSetupTest);

}  // namespace
