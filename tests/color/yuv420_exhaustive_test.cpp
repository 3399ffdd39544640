// Every tier against the reference for all 65536 (U, V) pairs, one pair per
// block, at fixed luma values and at random luma. Three layouts put every
// pair through each path of the kernels: 256 blocks per row pair (the
// widest groups), 8 (single groups of eight) and 7 (leftover blocks only).
#include <gtest/gtest.h>

#include <vector>

#include "tier_test.h"
#include "yuv420_harness.h"

namespace {

using zelk::test::Rng;
using zelk::test::YuvOrder;

constexpr int kLumaRandom = -1;

void ExpectAllPairs(YuvOrder order, int tier, int blocks, int luma, Rng& rng) {
    SCOPED_TRACE(testing::Message() << zelk::test::OrderName(order) << " blocks " << blocks
                                    << " Y " << luma);
    const int rowPairs = (65536 + blocks - 1) / blocks;
    const int width = 2 * blocks, height = 2 * rowPairs;
    std::vector<uint8_t> y(size_t(width) * height), u(size_t(blocks) * rowPairs),
        v(size_t(blocks) * rowPairs);
    for (size_t p = 0; p < u.size(); ++p) {
        u[p] = uint8_t(p & 255);
        v[p] = uint8_t((p >> 8) & 255);
    }
    if (luma == kLumaRandom) {
        rng.Fill(y.data(), y.size());
    } else {
        std::fill(y.begin(), y.end(), uint8_t(luma));
    }
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int32_t steps[3] = {width, blocks, blocks};
    std::vector<uint8_t> got(size_t(3) * width * height), want(got.size());
    ASSERT_EQ(zelk::test::Yuv420Routine(order, tier)(planes, steps, got.data(), 3 * width, width,
                                                    height),
              zelk::StatusOk);
    zelk::ref::ConvertYuv420(order, zelk::ref::TierArithmetic(tier, order), planes, steps,
                             want.data(), 3 * width, width, height);
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            const size_t pixel = i / 3;
            const size_t block = pixel / width / 2 * blocks + pixel % width / 2;
            FAIL() << "U " << int(u[block]) << " V " << int(v[block]) << " Y " << int(y[pixel])
                   << " byte " << i % 3 << ": got " << int(got[i]) << ", expected "
                   << int(want[i]);
        }
    }
}

class Yuv420ExhaustiveTest : public zelk::test::PerTierTest {};

TEST_P(Yuv420ExhaustiveTest, AllChromaPairs) {
    Rng rng(0xC0FFEE00u + tier());
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        for (int blocks : {256, 8, 7}) {
            for (int luma : {0, 1, 100, 254, 255, kLumaRandom}) {
                ExpectAllPairs(order, tier(), blocks, luma, rng);
            }
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(Yuv420ExhaustiveTest);

}  // namespace
