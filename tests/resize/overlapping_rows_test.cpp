// Row steps are never validated, so a destination whose rows overlap (a
// step shorter than a row, or 0) is legal input. Both resizes must then
// leave exactly what writing every region pixel in their defined order
// leaves: strips top, left, right, bottom, then the interior row by row for
// the bilinear resize; rows top to bottom for nearest.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cpu/dispatch.h"
#include "random.h"
#include "resize/resize_spec.h"
#include "resize_fixture.h"
#include "tier_test.h"

namespace {

using zelk::ImageSize;

// Expected and actual images both start out filled with this, so bytes the replayed order does not
// reach must still hold it after the resize.
constexpr uint8_t kSentinel = 0xEE;

// The record in spec holds pointers into its own storage. Moving a Record keeps the heap block and
// so the pointers; a copy would still point into the original.
struct Record {
    std::vector<uint8_t> spec;
    std::vector<uint8_t> buffer;
};

Record Build(int tier, int32_t kind, ImageSize src, ImageSize dst) {
    Record r;
    r.spec.resize(zelk::test::ResizeSpecSize(tier, kind, src, dst));
    zelk::InitResizeFn* const init = kind == zelk::InterpolationNearest
                                        ? zelk::kInitResizeNearestTable[tier]
                                        : zelk::kInitResizeLinearTable[tier];
    EXPECT_EQ(init(src, dst, r.spec.data()), 0);
    // The buffer query reads the record, so it has to follow the init call that fills it.
    r.buffer.resize(zelk::test::WorkBufferSize(tier, r.spec.data(), dst));
    return r;
}

// Resizes the whole destination from offset {0, 0}, with steps in bytes. r is not const because
// the resize is handed its work buffer.
int32_t Resize(int tier, int32_t kind, const uint8_t* src, int32_t srcStep, uint8_t* dst,
               int32_t dstStep, ImageSize dstSize, Record& r) {
    if (kind == zelk::InterpolationNearest) {
        return zelk::kResizeNearestC3Table[tier](src, srcStep, dst, dstStep, {0, 0}, dstSize,
                                                 r.spec.data(), r.buffer.data());
    }
    return zelk::kResizeLinearC3Table[tier](src, srcStep, dst, dstStep, {0, 0}, dstSize,
                                            zelk::BorderReplicate, nullptr, r.spec.data(),
                                            r.buffer.data());
}

// The pixel order in which the resize of `kind` writes the region.
std::vector<std::pair<int, int>> WriteOrder(int32_t kind, ImageSize dst,
                                            const zelk::ResizeSpec& spec) {
    std::vector<std::pair<int, int>> order;
    const int w = dst.width, h = dst.height;
    // Appends half-open ranges of rows and columns in row-major order. An empty range adds
    // nothing, so a border count of 0 needs no special case.
    auto rows = [&](int r0, int r1, int c0, int c1) {
        for (int i = r0; i < r1; ++i)
            for (int j = c0; j < c1; ++j) order.emplace_back(i, j);
    };
    if (kind == zelk::InterpolationNearest) {
        rows(0, h, 0, w);
        return order;
    }
    // The top and bottom strips span the full width and so own the corners; left and right cover
    // only the rows between. In a 4x4 region with all counts 1, the strips take 4, 2, 2 and 4
    // pixels and the interior the last 4. The bottom strip precedes the interior, so where rows
    // overlap, interior pixels can replace bottom ones.
    const int top = spec.verticalMap.lowBorderCount, bottom = spec.verticalMap.highBorderCount;
    const int left = spec.horizontalMap.lowBorderCount, right = spec.horizontalMap.highBorderCount;
    rows(0, top, 0, w);
    rows(top, h - bottom, 0, left);
    rows(top, h - bottom, w - right, w);
    rows(h - bottom, h, 0, w);
    rows(top, h - bottom, left, w - right);
    return order;
}

class OverlappingRowsTest : public zelk::test::PerTierTest {
protected:
    void Check(int32_t kind, int round, zelk::test::Rng& rng) {
        // At least 2 pixels each way, since the size query refuses a linear source that is one
        // pixel wide or high.
        const ImageSize src = {rng.Range(2, 12), rng.Range(2, 6)};
        const ImageSize dst = {rng.Range(1, 40), rng.Range(1, 24)};
        std::vector<uint8_t> source(3 * src.width * src.height);
        rng.Fill(source.data(), source.size());
        Record r = Build(tier(), kind, src, dst);

        // Each pixel's value, from a call with rows apart.
        std::vector<uint8_t> packed(3 * dst.width * dst.height);
        ASSERT_EQ(Resize(tier(), kind, source.data(), 3 * src.width, packed.data(),
                         3 * dst.width, dst, r), 0);

        const int32_t step = rng.Range(0, 3 * dst.width - 1);  // rows overlap
        // The last row starts at step * (height - 1), so a nonzero step leaves that many spare
        // bytes behind it, where a write past the row would show.
        std::vector<uint8_t> expected(step * dst.height + 3 * dst.width, kSentinel);
        std::vector<uint8_t> actual(expected);
        const zelk::ResizeSpec& spec = *zelk::LocateResizeSpec(r.spec.data());
        for (const auto& p : WriteOrder(kind, dst, spec)) {
            for (int k = 0; k < 3; ++k) {
                // Later pixels replace earlier ones. With a width of 2 and a step of 3, pixels (0,
                // 1) and (1, 0) both cover bytes 3 to 5, and the one later in the order stays.
                expected[step * p.first + 3 * p.second + k] =
                    packed[3 * dst.width * p.first + 3 * p.second + k];
            }
        }
        ASSERT_EQ(Resize(tier(), kind, source.data(), 3 * src.width, actual.data(), step, dst, r),
                  0);
        ASSERT_EQ(expected, actual) << "round " << round << ", " << src.width << "x"
                                    << src.height << " -> " << dst.width << "x" << dst.height
                                    << ", step " << step;
    }
};

TEST_P(OverlappingRowsTest, BilinearWritesInItsDefinedOrder) {
    zelk::test::Rng rng(0x0E7A + tier());
    // One generator runs through the rounds, so each draws fresh sizes. A failed ASSERT leaves
    // only Check, and the later rounds still run.
    for (int round = 0; round < 200; ++round) Check(zelk::InterpolationLinear, round, rng);
}

// Rows go top to bottom here, so with a step of 0 the last row is what remains.
TEST_P(OverlappingRowsTest, NearestWritesInItsDefinedOrder) {
    zelk::test::Rng rng(0x0E7B + tier());
    for (int round = 0; round < 200; ++round) Check(zelk::InterpolationNearest, round, rng);
}

ZELK_INSTANTIATE_PER_TIER(OverlappingRowsTest);

}  // namespace
