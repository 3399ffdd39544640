// Sources whose byte offsets pass 2^31: rows more than 2 GiB apart, and a
// single row longer than 2 GiB. The images live in sparse mappings whose
// untouched pages cost nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu/dispatch.h"
#include "nearest_fixture.h"
#include "sparse_mapping.h"
#include "tier_test.h"

namespace {

using zelk::InterpolationNearest;
using zelk::StatusOk;
using zelk::test::BuildRecord;
using zelk::test::SparseMapping;
using zelk::test::TestRecord;

class NearestFarOffsetsTest : public zelk::test::NearestTierTest {};

void PutPixel(uint8_t* at, uint8_t seed) {
    at[0] = seed;
    at[1] = uint8_t(seed + 1);
    at[2] = uint8_t(seed + 2);
}

TEST_P(NearestFarOffsetsTest, RowsMoreThan2GiBApart) {
    // One step fits in int32_t, but two make 2,200,000,000, past its limit of 2,147,483,647, so
    // the distance from row 0 to row 2 needs 64-bit arithmetic.
    const int32_t step = 1100000000;
    SparseMapping image(2 * uint64_t(step) + 3);
    if (image.data() == nullptr) GTEST_SKIP() << "no room for a 2.2 GB sparse image";
    for (int32_t sign : {1, -1}) {
        // Row r at row0 + r * sign * step.
        uint8_t* row0 = image.data() + (sign < 0 ? 2 * size_t(step) : 0);
        // r is widened first, so that r * sign * step is computed in pointer width; in 32 bits it
        // would overflow at r = 2.
        for (int32_t r = 0; r < 3; ++r) PutPixel(row0 + ptrdiff_t(r) * sign * step, uint8_t(10 * r));
        TestRecord record;
        EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {1, 3}, {1, 3}), StatusOk);
        std::vector<uint8_t> buffer = zelk::test::NearestWorkBuffer(tier(), record.block, {1, 3});
        for (int32_t y = 0; y < 3; ++y) {
            uint8_t dst[9] = {};
            // Source and destination have equal sizes, so row r comes from source row r. Three
            // rows are asked for from y and cut at the image's edge: y = 1 puts rows 1 and 2 at
            // dst[0] and dst[3].
            ASSERT_EQ(Resize(row0 + ptrdiff_t(y) * sign * step, sign * step, dst, 3, {0, y},
                             {1, 3}, record.block, buffer.data()),
                      zelk::StatusOk);
            for (int32_t r = y; r < 3; ++r) {
                EXPECT_EQ(dst[3 * (r - y)], 10 * r) << "sign " << sign << " region row " << y;
                // Row 0's first byte is 0, which dst holds beforehand, so for that row it takes
                // this byte to show that the pixel was written.
                EXPECT_EQ(dst[3 * (r - y) + 2], 10 * r + 2);
            }
        }
    }
}

TEST_P(NearestFarOffsetsTest, RowLongerThan2GiB) {
    const int32_t width = 1000000000;
    SparseMapping image(3 * uint64_t(width));
    if (image.data() == nullptr) GTEST_SKIP() << "no room for a 3 GB sparse image";
    // Four destination columns take source columns 125e6, 375e6, 625e6 and 875e6.
    const int32_t columns[4] = {125000000, 375000000, 625000000, 875000000};
    // The last of these pixels starts at byte 2,625,000,000 of the row, past 2^31.
    for (int32_t k = 0; k < 4; ++k) PutPixel(image.data() + 3 * size_t(columns[k]), uint8_t(k + 1));
    TestRecord record;
    EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {width, 1}, {4, 1}), StatusOk);
    for (int32_t x = 0; x < 4; ++x) {
        std::vector<uint8_t> buffer = zelk::test::NearestWorkBuffer(tier(), record.block, {4, 1});
        uint8_t dst[12] = {};
        // The pointer is to source column x * width / 4, not to the column the region's first
        // pixel takes: for x = 1 it is column 250,000,000, while the pixel comes from 375,000,000.
        ASSERT_EQ(Resize(image.data() + 3 * (size_t(x) * width / 4), 0, dst, 12, {x, 0}, {4, 1},
                         record.block, buffer.data()),
                  zelk::StatusOk);
        for (int32_t k = x; k < 4; ++k) EXPECT_EQ(dst[3 * (k - x)], k + 1) << "region column " << x;
    }
}

ZELK_INSTANTIATE_PER_TIER(NearestFarOffsetsTest);

}  // namespace
