// Sources whose byte offsets do not fit 32 bits: rows longer than 2 GiB and
// steps whose multiples pass 4 GiB. Only address space is reserved; the
// pages the resize reads are the only ones touched. 64-bit builds only.
#include <gtest/gtest.h>

#include <vector>

#include "guarded_memory.h"
#include "linear_test_helpers.h"
#include "tier_test.h"

namespace zelk {
namespace test {
namespace {

class LinearLarge : public PerTierTest {
protected:
    void SetUp() override {
        PerTierTest::SetUp();
        if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
    }
};

// Writes random bytes into every pixel the resize to a width of dstWidth
// can read.
void FillReadPixels(uint8_t* row0, int32_t step, ImageSize size, int32_t dstWidth, Rng* rng) {
    const ref::LinearAxis h = ref::LinearAxisReference(2, size.width, dstWidth);
    std::vector<int32_t> columns = {0, size.width - 1};
    for (int32_t c : h.index) {
        if (c >= 0) columns.push_back(c);
        if (c + 1 < size.width) columns.push_back(c + 1);
    }
    for (int32_t r = 0; r < size.height; ++r) {
        uint8_t* row = row0 + static_cast<std::ptrdiff_t>(step) * r;
        for (int32_t c : columns) rng->Fill(row + 3 * static_cast<std::ptrdiff_t>(c), 3);
    }
}

void ExpectRegions(int tier, const ref::LinearSourceImage& src, ImageSize dst) {
    TestRecord r;
    BuildRecord(&r, InterpolationLinear, tier, ImageSize{src.width, src.height}, dst);
    ASSERT_EQ(r.status, StatusOk);
    for (ImagePoint offset : {ImagePoint{0, 0}, ImagePoint{dst.width / 2, dst.height / 2},
                              ImagePoint{dst.width - 1, dst.height - 1}}) {
        ASSERT_TRUE(MatchesReference(tier, src, r, offset, dst, BorderReplicate))
            << "region at " << offset.x << "," << offset.y;
    }
}

// One row of 2.4 GB shared by both rows of the image (step 0).
TEST_P(LinearLarge, RowLongerThanTwoGigabytes) {
    static GuardedBlock* row = nullptr;
    const int32_t width = 800000000;
    if (row == nullptr) row = new GuardedBlock(3 * static_cast<size_t>(width));
    const ref::LinearSourceImage src{row->data(), 0, width, 2};
    Rng rng(0x1A46u);
    for (ImageSize dst : {ImageSize{7, 3}, ImageSize{40, 1}}) {
        FillReadPixels(row->data(), src.step, ImageSize{src.width, src.height}, dst.width, &rng);
        ExpectRegions(tier(), src, dst);
    }
}

// Steps of 1.5 GB, top-down and bottom-up: row offsets reach 4.5 GB.
TEST_P(LinearLarge, StepTimesRowBeyondFourGigabytes) {
    const int32_t width = 9;
    const int32_t height = 4;
    for (int32_t sign : {1, -1}) {
        GuardedImage image(3 * width, height, sign * 1500000000, GuardSide::End);
        const ref::LinearSourceImage src{image.row0(), image.step(), width, height};
        Rng rng(0x1A47u);
        for (int32_t row = 0; row < height; ++row) rng.Fill(image.row(row), 3 * width);
        ExpectRegions(tier(), src, ImageSize{13, 11});
        ExpectRegions(tier(), src, ImageSize{5, 3});
    }
}

ZELK_INSTANTIATE_PER_TIER(LinearLarge);

}  // namespace
}  // namespace test
}  // namespace zelk
