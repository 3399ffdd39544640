// Rows more than 2 GiB away from row 0, in every plane and the destination:
// row addresses must be formed in pointer-width arithmetic. The buffers are
// sparse mappings of which only the rows used are ever touched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sparse_mapping.h"
#include "tier_test.h"
#include "yuv420_harness.h"

namespace {

using zelk::test::SparseMapping;
using zelk::test::YuvOrder;

constexpr int32_t kWidth = 40, kHeight = 6;
constexpr int32_t kLumaStep = 0x1C000000;    // row 5 lies 2.2 GiB on
constexpr int32_t kChromaStep = 0x48000000;  // row 2 lies 2.25 GiB on
constexpr int32_t kDstStep = -0x1C000000;    // bottom-up, row 5 2.2 GiB below row 0

class Yuv420LargeStepsTest : public zelk::test::PerTierTest {};

TEST_P(Yuv420LargeStepsTest, RowsBeyondTwoGigabytes) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
    const size_t lumaSpan = size_t(kLumaStep) * (kHeight - 1) + kWidth;
    const size_t chromaSpan = size_t(kChromaStep) * (kHeight / 2 - 1) + kWidth / 2;
    const size_t dstSpan = size_t(-int64_t(kDstStep)) * (kHeight - 1) + 3 * kWidth;
    SparseMapping y(lumaSpan), u(chromaSpan), v(chromaSpan), dst(dstSpan);
    if (!y.data() || !u.data() || !v.data() || !dst.data()) GTEST_SKIP() << "mapping refused";

    // The same image in compact form, for the reference.
    zelk::test::Rng rng(0xB16B00B5u + tier());
    std::vector<uint8_t> cy(kWidth * kHeight), cu(kWidth / 2 * kHeight / 2),
        cv(kWidth / 2 * kHeight / 2);
    rng.Fill(cy.data(), cy.size());
    rng.Fill(cu.data(), cu.size());
    rng.Fill(cv.data(), cv.size());
    uint8_t* dst0 = dst.data() + (dstSpan - 3 * kWidth);
    for (int r = 0; r < kHeight; ++r) {
        std::memcpy(y.data() + size_t(kLumaStep) * r, &cy[r * kWidth], kWidth);
        std::memset(dst0 + ptrdiff_t(kDstStep) * r, zelk::test::kSentinel, 3 * kWidth);
        if (r < kHeight / 2) {
            std::memcpy(u.data() + size_t(kChromaStep) * r, &cu[r * kWidth / 2], kWidth / 2);
            std::memcpy(v.data() + size_t(kChromaStep) * r, &cv[r * kWidth / 2], kWidth / 2);
        }
    }
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int32_t steps[3] = {kLumaStep, kChromaStep, kChromaStep};
    const uint8_t* compact[3] = {cy.data(), cu.data(), cv.data()};
    const int32_t compactSteps[3] = {kWidth, kWidth / 2, kWidth / 2};
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        SCOPED_TRACE(zelk::test::OrderName(order));
        std::vector<uint8_t> want(3 * kWidth * kHeight);
        zelk::ref::ConvertYuv420(order, zelk::ref::TierArithmetic(tier(), order), compact,
                                 compactSteps, want.data(), 3 * kWidth, kWidth, kHeight);
        ASSERT_EQ(zelk::test::Yuv420Routine(order, tier())(planes, steps, dst0, kDstStep, kWidth,
                                                          kHeight),
                  zelk::StatusOk);
        for (int r = 0; r < kHeight; ++r) {
            EXPECT_EQ(0, std::memcmp(dst0 + ptrdiff_t(kDstStep) * r, &want[3 * r * kWidth],
                                     3 * kWidth))
                << "row " << r;
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(Yuv420LargeStepsTest);

}  // namespace
