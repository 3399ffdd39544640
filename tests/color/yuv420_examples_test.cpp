// The worked examples of the conversion, as one table, checked at every
// tier in a block inside a whole group and in a leftover block.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tier_test.h"
#include "yuv420_harness.h"

namespace {

using zelk::test::YuvOrder;

using Bytes = std::array<int, 3>;  // in stored order
constexpr Bytes kAny = {-1, -1, -1};  // no value given for these tiers

struct Example {
    YuvOrder order;
    int y, u, v;
    Bytes generic;        // tier 0
    Bytes lanes;          // tiers 1-6: whole groups, and leftover blocks but those below
    Bytes sse2Leftover;   // RGB at tier 1 after the last whole group
};

const Example kExamples[] = {
    // Grey stays grey; no offset is taken from Y.
    {YuvOrder::Bgr, 16, 128, 128, {16, 16, 16}, {16, 16, 16}, {16, 16, 16}},
    {YuvOrder::Rgb, 235, 128, 128, {235, 235, 235}, {235, 235, 235}, {235, 235, 235}},
    {YuvOrder::Bgr, 0, 0, 0, {0, 124, 0}, {0, 124, 0}, {0, 124, 0}},
    {YuvOrder::Rgb, 0, 0, 0, {0, 124, 0}, {0, 124, 0}, {0, 124, 0}},
    {YuvOrder::Bgr, 255, 255, 255, {255, 131, 255}, {255, 130, 255}, {255, 130, 255}},
    {YuvOrder::Rgb, 255, 255, 255, {255, 131, 255}, {255, 130, 255}, {255, 131, 255}},
    {YuvOrder::Bgr, 100, 0, 255, {0, 76, 244}, kAny, kAny},
    {YuvOrder::Rgb, 100, 0, 255, {245, 76, 0}, kAny, kAny},
    {YuvOrder::Bgr, 100, 255, 0, {255, 124, 0}, kAny, kAny},
    {YuvOrder::Rgb, 100, 255, 0, {0, 124, 255}, kAny, kAny},
    {YuvOrder::Bgr, 100, 128, 132, {100, 97, 104}, kAny, kAny},
    {YuvOrder::Rgb, 100, 128, 132, {105, 97, 100}, {104, 97, 100}, kAny},
    {YuvOrder::Bgr, 100, 130, 130, {104, 98, 102}, {104, 97, 102}, {104, 97, 102}},
    {YuvOrder::Bgr, 100, 128, 178, {100, 70, 156}, {100, 70, 157}, {100, 70, 157}},
    {YuvOrder::Rgb, 100, 161, 128, kAny, {100, 87, 167}, {100, 86, 167}},
};

class Yuv420ExamplesTest : public zelk::test::PerTierTest {};

// Width 18: blocks 0-7 form a whole group, block 8 is left over.
TEST_P(Yuv420ExamplesTest, WorkedExamples) {
    constexpr int kWidth = 18, kHeight = 2;
    for (const Example& e : kExamples) {
        SCOPED_TRACE(testing::Message() << zelk::test::OrderName(e.order) << " Y=" << e.y
                                        << " U=" << e.u << " V=" << e.v);
        std::vector<uint8_t> y(kWidth * kHeight, uint8_t(e.y)), u(kWidth / 2, uint8_t(e.u)),
            v(kWidth / 2, uint8_t(e.v)), dst(3 * kWidth * kHeight);
        const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
        const int32_t steps[3] = {kWidth, kWidth / 2, kWidth / 2};
        ASSERT_EQ(zelk::test::Yuv420Routine(e.order, tier())(planes, steps, dst.data(),
                                                            3 * kWidth, kWidth, kHeight),
                  zelk::StatusOk);
        for (int x : {0, 16}) {
            const bool leftover = x == 16;
            const Bytes& want = tier() == zelk::TierGeneric ? e.generic
                                : leftover && tier() == zelk::TierSse2 && e.order == YuvOrder::Rgb
                                    ? e.sse2Leftover
                                    : e.lanes;
            if (want == kAny) continue;
            for (int row = 0; row < kHeight; ++row) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(dst[3 * (row * kWidth + x) + c], want[c])
                        << "column " << x << " row " << row << " byte " << c;
                }
            }
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(Yuv420ExamplesTest);

}  // namespace
