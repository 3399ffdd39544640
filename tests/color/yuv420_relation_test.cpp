// How far each vector tier's pixels lie from the generic tier's, over all
// 65536 (U, V) pairs, counted from the tiers' own output.
//
// Every arithmetic adds Y to a chroma term that depends on (U, V) alone, so
// a pixel whose Y is chosen to keep the sum inside 0..255 shows the term
// itself. Each block carries three such pixels, one per channel. Where no Y
// can keep a sum inside (blue terms of 255 and more in magnitude, at the
// five outermost U values) saturation hides the term; there the output must
// equal the saturated reference value, and the reference term is counted.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "tier_test.h"
#include "yuv420_harness.h"

namespace {

using zelk::ref::ChannelValues;
using zelk::ref::ClampToByte;
using zelk::test::YuvOrder;

constexpr int kPairs = 65536;
enum Channel { kB, kG, kR };

int Term(const ChannelValues& c, int channel) {
    return channel == kB ? c.b : channel == kG ? c.g : c.r;
}

// Byte position of a channel within a pixel.
int ByteOf(YuvOrder order, int channel) {
    if (channel == kG) return 1;
    return (channel == kB) == (order == YuvOrder::Bgr) ? 0 : 2;
}

using Terms = std::vector<std::array<int, 3>>;  // [U + 256 V][channel]

// The chroma terms of one tier for every pair, with `blocks` blocks per row
// pair: 256 puts every block in a whole group, 7 leaves every block over.
Terms MeasureTerms(YuvOrder order, int tier, int blocks) {
    const int rowPairs = (kPairs + blocks - 1) / blocks;
    const int width = 2 * blocks;
    const int height = 2 * rowPairs;
    const bool inGroup = blocks % 8 == 0;
    std::vector<uint8_t> y(size_t(width) * height, 128), u(size_t(blocks) * rowPairs, 128),
        v(size_t(blocks) * rowPairs, 128), dst(size_t(3) * width * height);
    for (int p = 0; p < kPairs; ++p) {
        const int i = p / blocks, j = p % blocks;
        u[p] = uint8_t(p & 255);
        v[p] = uint8_t(p >> 8);
        // Luma that brings each channel's tier-0 term back to mid-range.
        const ChannelValues t0 = zelk::ref::ScalarValues(0, u[p], v[p], order == YuvOrder::Rgb);
        uint8_t* top = &y[size_t(2 * i) * width + 2 * j];
        top[0] = ClampToByte(128 - t0.b);
        top[1] = ClampToByte(128 - t0.g);
        top[width] = ClampToByte(128 - t0.r);
    }
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int32_t steps[3] = {width, blocks, blocks};
    EXPECT_GE(zelk::test::Yuv420Routine(order, tier)(planes, steps, dst.data(), 3 * width, width,
                                                    height),
              0);
    Terms terms(kPairs);
    const auto arithmetic = zelk::ref::TierArithmetic(tier, order);
    for (int p = 0; p < kPairs; ++p) {
        const int i = p / blocks, j = p % blocks;
        const ChannelValues expected =
            zelk::ref::ValuesOf(order, arithmetic, inGroup, 0, u[p], v[p]);
        const size_t pixel[3] = {size_t(2 * i) * width + 2 * j,
                                 size_t(2 * i) * width + 2 * j + 1,
                                 size_t(2 * i + 1) * width + 2 * j};
        for (int c = 0; c < 3; ++c) {
            const int luma = y[pixel[c]];
            const int out = dst[3 * pixel[c] + ByteOf(order, c)];
            if (out > 0 && out < 255) {
                terms[p][c] = out - luma;
            } else {
                EXPECT_EQ(out, ClampToByte(luma + Term(expected, c))) << "pair " << p;
                terms[p][c] = Term(expected, c);
            }
        }
    }
    return terms;
}

// The pairs where a tier's term differs from the generic tier's by `delta`.
struct Differences {
    std::set<std::pair<int, int>> pairs[3];  // (U, V) per channel
    std::set<int> uValues[3];
    std::set<int> vValues[3];
};

Differences Compare(const Terms& tier, const Terms& generic, int delta) {
    Differences d;
    for (int p = 0; p < kPairs; ++p) {
        for (int c = 0; c < 3; ++c) {
            const int diff = tier[p][c] - generic[p][c];
            EXPECT_LE(diff * diff, 1) << "pair " << p << " channel " << c;
            if (diff == delta) {
                d.pairs[c].insert({p & 255, p >> 8});
                d.uValues[c].insert(p & 255);
                d.vValues[c].insert(p >> 8);
            }
        }
    }
    return d;
}

// Checks that the differences in `channel` depend on one sample only and
// returns the values of that sample that differ.
std::set<int> ByOneSample(const Differences& d, int channel, bool byU) {
    const std::set<int>& values = byU ? d.uValues[channel] : d.vValues[channel];
    EXPECT_EQ(d.pairs[channel].size(), values.size() * 256);
    return values;
}

// Differences of one tier from the generic tier, lower and higher by one.
struct Relation {
    Differences lower;
    Differences higher;
};

Relation RelationToGeneric(YuvOrder order, int tier, int blocks, const Terms& generic) {
    const Terms terms = MeasureTerms(order, tier, blocks);
    return Relation{Compare(terms, generic, -1), Compare(terms, generic, +1)};
}

class Yuv420RelationTest : public zelk::test::PerTierTest {};

TEST_P(Yuv420RelationTest, BgrAgainstGeneric) {
    if (tier() == zelk::TierGeneric) GTEST_SKIP() << "the generic tier is the baseline";
    const Terms generic = MeasureTerms(YuvOrder::Bgr, 0, 256);
    for (int blocks : {256, 7}) {
        SCOPED_TRACE(blocks);
        const Relation r = RelationToGeneric(YuvOrder::Bgr, tier(), blocks, generic);
        const Differences& lower = r.lower;
        const Differences& higher = r.higher;
        EXPECT_TRUE(lower.pairs[kB].empty());
        EXPECT_TRUE(higher.pairs[kB].empty());
        EXPECT_EQ(lower.pairs[kG].size(), 16334u);
        EXPECT_TRUE(higher.pairs[kG].empty());
        EXPECT_EQ(ByOneSample(lower, kR, false), (std::set<int>{28, 78}));
        EXPECT_EQ(ByOneSample(higher, kR, false), (std::set<int>{178, 228}));
    }
}

TEST_P(Yuv420RelationTest, RgbAgainstGeneric) {
    if (tier() == zelk::TierGeneric) GTEST_SKIP() << "the generic tier is the baseline";
    const Terms generic = MeasureTerms(YuvOrder::Rgb, 0, 256);
    for (int blocks : {256, 7}) {
        SCOPED_TRACE(blocks);
        const Relation r = RelationToGeneric(YuvOrder::Rgb, tier(), blocks, generic);
        const Differences& lower = r.lower;
        const Differences& higher = r.higher;
        EXPECT_EQ(ByOneSample(lower, kB, true).size(), 128u);
        EXPECT_TRUE(higher.pairs[kB].empty());
        EXPECT_EQ(ByOneSample(lower, kR, false).size(), 127u);
        EXPECT_TRUE(higher.pairs[kR].empty());
        if (tier() == zelk::TierSse2 && blocks == 7) {
            // Leftover blocks of the SSE2 kernel: the green of tier 0.
            EXPECT_TRUE(lower.pairs[kG].empty());
            EXPECT_TRUE(higher.pairs[kG].empty());
        } else {
            EXPECT_EQ(lower.pairs[kG].size(), 16341u);
            const std::set<std::pair<int, int>> seven = {{128, 233}, {161, 128}, {161, 233},
                                                         {194, 128}, {194, 233}, {227, 128},
                                                         {227, 233}};
            EXPECT_EQ(higher.pairs[kG], seven);
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(Yuv420RelationTest);

}  // namespace
