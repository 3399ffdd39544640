// The bilinear setup of every tier: worked examples, the record's header
// and table layout, its tables against the plain reference, the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "guarded_memory.h"
#include "linear_test_helpers.h"
#include "resize/linear_routines.h"
#include "tier_test.h"
#include "tier_variants.h"

namespace zelk {
namespace test {
namespace {

// Builds setup records on each tier and checks their header, table addresses and table contents,
// without resizing a pixel. The expected values come from three sides: examples worked by hand, a
// reference computed from the formulas, and the records of other tiers. Float tiers store a
// fraction for each position, and the others store Q14 weights, single on the vertical axis and in
// pairs on the horizontal one, so the comparing helpers branch on the tier and on a pairs flag.
// The examples are also run against the reference itself, which the later tests rely on. The last
// test skips the records and calls the axis builders directly with a radius of 2.
class LinearSetup : public PerTierTest {};

// One axis of a worked example: positions listed with their expected
// coordinate, index, float fraction and Q14 weight.
struct AxisExample {
    const char* name;
    int32_t src;
    int32_t dst;
    bool fused;  // values of tier 6; the others hold for tiers 0 to 5
    std::vector<int32_t> positions;
    std::vector<double> x;
    std::vector<int32_t> index;
    std::vector<float> fraction;
    std::vector<int32_t> weight;
    // Number of positions at the start whose coordinate is below 0, so that the left pixel of the
    // pair lies outside the source. The field after it counts those at the end whose coordinate is
    // at least src - 1, where the right pixel does.
    int32_t low;
    int32_t high;
};

// The list is built on the first call and shared afterwards; callers get a reference to the static
// vector.
const std::vector<AxisExample>& AxisExamples() {
    static const std::vector<AxisExample> examples = [] {
        std::vector<AxisExample> all;
        // These sizes give coordinates that binary floating point holds exactly, so one or two
        // roundings make no difference and both kinds of tier share the values.
        for (bool fused : {false, true}) {
            // The ratio reduces to 1:2, so x = (i + 0.5) / 2 - 0.5. Position 0 gives -0.25: the
            // floor is -1, the fraction 0.75 and the weight 0.75 * 16384 = 12288. Position 3 gives
            // 1.25, which is at least 1 and so counts as high.
            all.push_back({"2to4",
                           2,
                           4,
                           fused,
                           {0, 1, 2, 3},
                           {-0.25, 0.25, 0.75, 1.25},
                           {-1, 0, 0, 1},
                           {0.75f, 0.25f, 0.75f, 0.25f},
                           {12288, 4096, 12288, 4096},
                           1,
                           1});
            // Here x = 2i + 0.5. The last coordinate, 2.5, is still below src - 1 = 3, so both of
            // its pixels exist and neither border count rises.
            all.push_back({"4to2",
                           4,
                           2,
                           fused,
                           {0, 1},
                           {0.5, 2.5},
                           {0, 2},
                           {0.5f, 0.5f},
                           {8192, 8192},
                           0,
                           0});
            all.push_back({"1000to1", 1000, 1, fused, {0}, {499.5}, {499}, {0.5f}, {8192}, 0, 0});
            // With equal sizes each coordinate is a whole number and each weight 0. Position 4
            // still counts as high, because its right neighbour, pixel 5, does not exist even
            // though its weight is 0.
            all.push_back({"5to5",
                           5,
                           5,
                           fused,
                           {0, 1, 2, 3, 4},
                           {0, 1, 2, 3, 4},
                           {0, 1, 2, 3, 4},
                           {0, 0, 0, 0, 0},
                           {0, 0, 0, 0, 0},
                           0,
                           1});
            all.push_back({"300to300",
                           300,
                           300,
                           fused,
                           {0, 150, 299},
                           {0, 150, 299},
                           {0, 150, 299},
                           {0, 0, 0},
                           {0, 0, 0},
                           0,
                           1});
        }
        // One rounding step below 0.5: the lift still gives 8192.
        all.push_back(
            {"2to49", 2, 49, false, {24}, {0x1.ffffffffffffep-2}, {0}, {0.5f}, {8192}, 12, 12});
        // The exact coordinate is 24.5 * 2 / 49 - 0.5 = 0.5. The fused form ends 2^-54 short of it
        // and the unfused one 2^-53, yet both round to the float 0.5.
        all.push_back(
            {"2to49", 2, 49, true, {24}, {0x1.fffffffffffffp-2}, {0}, {0.5f}, {8192}, 12, 12});
        // Just below 0 (counted low) and just below 1 (not counted high).
        all.push_back({"2to98",
                       2,
                       98,
                       false,
                       {24, 73},
                       {-0x1p-54, 0x1.ffffffffffffep-1},
                       {-1, 0},
                       {1.0f, 1.0f},
                       {16384, 16384},
                       25,
                       24});
        // Exact arithmetic would give 0 at position 24 and 1 at position 73. The result just below
        // 0 has floor -1 and a fraction that rounds to 1.0f, so the full weight of 16384 falls on
        // the right pixel, 0, which is the pixel the exact result would pick. Only the counts show
        // the difference: 25 low and 24 high, where exact values would give 24 and 25.
        all.push_back({"2to98",
                       2,
                       98,
                       true,
                       {24, 73},
                       {-0x1.7p-55, 0x1.fffffffffffffp-1},
                       {-1, 0},
                       {1.0f, 1.0f},
                       {16384, 16384},
                       25,
                       24});
        // Fractions are compared for exact equality, so the thirds are rounded from double to
        // float here, not written as short decimals.
        const float third = static_cast<float>(1.0 / 3.0);
        const float twoThirds = static_cast<float>(2.0 / 3.0);
        // Weights are cut, not rounded: 2/3 of 16384 is 10922.67 and is stored as 10922, and 1/3
        // gives 5461.33 and 5461.
        all.push_back({"2to6",
                       2,
                       6,
                       false,
                       {0, 1, 2, 3, 4, 5},
                       {-0x1.5555555555556p-2, 0.0, 0x1.5555555555554p-2, 0x1.5555555555554p-1, 1.0,
                        0x1.5555555555555p+0},
                       {-1, 0, 0, 0, 1, 1},
                       {twoThirds, 0, third, twoThirds, 0, third},
                       {10922, 0, 5461, 10922, 0, 5461},
                       1,
                       2});
        // Positions 1 and 4 fall a hair below 0 and 1 with one rounding.
        all.push_back({"2to6",
                       2,
                       6,
                       true,
                       {0, 1, 2, 3, 4, 5},
                       {-0x1.5555555555556p-2, -0x1p-55, 0x1.5555555555554p-2, 0x1.5555555555555p-1,
                        0x1.fffffffffffffp-1, 0x1.5555555555555p+0},
                       {-1, -1, 0, 0, 0, 1},
                       {twoThirds, 1.0f, third, twoThirds, 1.0f, third},
                       {10922, 16384, 5461, 10922, 16384, 5461},
                       2,
                       1});
        return all;
    }();
    return examples;
}

// Compares the listed positions of one axis with an example. Float tiers are checked through the
// fraction table and ignore pairs; for the others, pairs tells whether an entry holds one weight
// or two.
void ExpectAxis(const AxisMap& map, int tier, const AxisExample& ex, bool pairs) {
    EXPECT_EQ(map.lowBorderCount, ex.low);
    EXPECT_EQ(map.highBorderCount, ex.high);
    for (size_t n = 0; n < ex.positions.size(); ++n) {
        const int32_t i = ex.positions[n];
        SCOPED_TRACE(testing::Message() << "position " << i);
        EXPECT_EQ(map.indexTable[i], ex.index[n]);
        if (ref::IsFloatTier(tier)) {
            EXPECT_EQ(map.fractionTable[i], ex.fraction[n]);
        } else if (pairs) {
            // A pair holds the weight of the left pixel and then that of the right, and adds up to
            // 16384: a fraction of 0.75 is stored as 4096, 12288.
            EXPECT_EQ(map.weightTable[2 * i], 16384 - ex.weight[n]);
            EXPECT_EQ(map.weightTable[2 * i + 1], ex.weight[n]);
        } else {
            EXPECT_EQ(map.weightTable[i], ex.weight[n]);
        }
    }
}

TEST(LinearSetupReference, WorkedCoordinates) {
    for (const AxisExample& ex : AxisExamples()) {
        SCOPED_TRACE(testing::Message() << ex.name << (ex.fused ? " fused" : ""));
        // The ratio is reduced before the coordinate is computed, as the record does in srcReduced
        // and dstReduced. The expected values go down to the last bit, so an unreduced ratio could
        // round differently and fail.
        const uint32_t g = GreatestCommonDivisor(ex.src, ex.dst);
        for (size_t n = 0; n < ex.positions.size(); ++n) {
            EXPECT_EQ(ref::LinearCoordinate(ex.src / g, ex.dst / g, ex.positions[n], ex.fused),
                      ex.x[n])
                << "position " << ex.positions[n];
        }
    }
}

TEST_P(LinearSetup, WorkedExamplesOnBothAxes) {
    for (const AxisExample& ex : AxisExamples()) {
        // Only TierAvx2 takes the fused examples and it takes no others, since the two sets differ
        // in the last bits and, for 2to6, even in the index.
        if (ex.fused != (tier() == TierAvx2)) continue;
        SCOPED_TRACE(ex.name);
        TestRecord r;
        // A square source and destination put the same example on both axes, so one record tests
        // the single weights and the pairs.
        BuildRecord(&r, InterpolationLinear, tier(), ImageSize{ex.src, ex.src},
                    ImageSize{ex.dst, ex.dst});
        ASSERT_EQ(r.status, StatusOk);
        ExpectAxis(r.record()->verticalMap, tier(), ex, false);
        ExpectAxis(r.record()->horizontalMap, tier(), ex, true);
    }
}

TEST_P(LinearSetup, HeaderAndTableLayout) {
    // Whatever the misalignment asked for, the record itself has to begin on a 64-byte boundary.
    for (uint32_t misalign : {0u, 1u, 36u, 63u}) {
        // One even and one odd height, because the parity of the height decides the alignment of
        // the horizontal weights.
        for (ImageSize dst : {ImageSize{320, 240}, ImageSize{7, 5}}) {
            SCOPED_TRACE(testing::Message() << "misalign " << misalign << " dst " << dst.width);
            TestRecord r;
            BuildRecord(&r, InterpolationLinear, tier(), ImageSize{640, 480}, dst, misalign);
            ASSERT_EQ(r.status, StatusOk);
            const ResizeSpec* s = r.record();
            EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 64, 0u);
            EXPECT_EQ(s->magic, kResizeSpecMagic);
            EXPECT_EQ(s->kind, InterpolationLinear);
            EXPECT_EQ(s->horizontalRadius, 1);
            EXPECT_EQ(s->verticalRadius, 1);
            EXPECT_EQ(s->antialiasing, 0);
            for (int w = 0; w < 4; ++w) EXPECT_EQ(s->reserved[w], 1);
            const AxisMap& v = s->verticalMap;
            const AxisMap& h = s->horizontalMap;
            EXPECT_EQ(v.srcLength, 480);
            EXPECT_EQ(v.dstLength, dst.height);
            EXPECT_EQ(h.srcLength, 640);
            EXPECT_EQ(h.dstLength, dst.width);
            const uint32_t gv = GreatestCommonDivisor(480, dst.height);
            const uint32_t gh = GreatestCommonDivisor(640, dst.width);
            // For 320x240 both axes reduce to 2:1. For 7x5 the vertical axis gives 96:1, while the
            // horizontal 640:7 has no common factor and stays as it is.
            EXPECT_EQ(v.srcReduced, 480 / gv);
            EXPECT_EQ(v.dstReduced, dst.height / gv);
            EXPECT_EQ(h.srcReduced, 640 / gh);
            EXPECT_EQ(h.dstReduced, dst.width / gh);
            EXPECT_EQ(v.reserved, 0u);
            EXPECT_EQ(h.reserved, 0u);

            const uint8_t* base = reinterpret_cast<const uint8_t*>(s) + kResizeSpecPayloadOffset;
            const size_t W = dst.width;
            const size_t H = dst.height;
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(v.indexTable), base);
            // The index tables come first, the vertical one before the horizontal, with 4 bytes
            // per entry. For 7x5 they start at 0 and 20 and end at 48.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(h.indexTable), base + 4 * H);
            if (ref::IsFloatTier(tier())) {
                // Fractions take 4 bytes each, so for 7x5 the tables start at 48 and 68 and the
                // payload ends at 96, which is 8 * (H + W).
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(v.fractionTable), base + 4 * H + 4 * W);
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(h.fractionTable), base + 8 * H + 4 * W);
                EXPECT_EQ(v.weightTable, nullptr);
                EXPECT_EQ(h.weightTable, nullptr);
            } else {
                // Vertical weights take 2 bytes per row and horizontal pairs 4 bytes per column.
                // For 7x5 they start at 48 and 58 and end at 86, so code that loads a pair as one
                // 32-bit value cannot count on 4-byte alignment.
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(v.weightTable), base + 4 * H + 4 * W);
                EXPECT_EQ(reinterpret_cast<const uint8_t*>(h.weightTable), base + 6 * H + 4 * W);
                // The pairs start on a 4-byte boundary only for an even height.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(h.weightTable) % 4 == 0, H % 2 == 0);
                EXPECT_EQ(v.fractionTable, nullptr);
                EXPECT_EQ(h.fractionTable, nullptr);
            }
        }
    }
}

// The tables of a tier, compared with the reference built from the formulas.
void ExpectAxisMatchesReference(const AxisMap& map, int tier, bool pairs) {
    const ref::LinearAxis axis = ref::LinearAxisReference(tier, map.srcLength, map.dstLength);
    ASSERT_EQ(map.lowBorderCount, axis.lowCount);
    ASSERT_EQ(map.highBorderCount, axis.highCount);
    for (int32_t i = 0; i < map.dstLength; ++i) {
        ASSERT_EQ(map.indexTable[i], axis.index[i]) << "position " << i;
        if (ref::IsFloatTier(tier)) {
            // Compares the bits, not the values, so that 0 and -0 count as different.
            ASSERT_EQ(std::memcmp(&map.fractionTable[i], &axis.fraction[i], 4), 0)
                << "position " << i;
        } else if (pairs) {
            ASSERT_EQ(map.weightTable[2 * i], 16384 - axis.weight[i]) << "position " << i;
            ASSERT_EQ(map.weightTable[2 * i + 1], axis.weight[i]) << "position " << i;
        } else {
            ASSERT_EQ(map.weightTable[i], axis.weight[i]) << "position " << i;
        }
    }
}

TEST_P(LinearSetup, TablesMatchReferenceOnRandomSizes) {
    Rng rng(0x5E7u + tier());
    // The setup works from sizes alone, so a source 2147483647 wide costs no pixel memory. For 3
    // columns, position 2 needs 2.5 * 2147483647, about 5.4e9, which passes 32 bits although the
    // final index, 1789569705, fits.
    std::vector<std::pair<ImageSize, ImageSize>> cases = {
        {{1920, 1080}, {1280, 720}},     {{1280, 720}, {1920, 1080}}, {{2, 2}, {3000, 2999}},
        {{2147483647, 1000003}, {3, 7}}, {{65536, 3}, {65535, 4097}}, {{640, 480}, {320, 240}}};
    for (int n = 0; n < 150; ++n) {
        // The first 100 random cases stay within 300 a side and the last 50 go up to 5000.
        const int32_t limit = n < 100 ? 300 : 5000;
        cases.push_back({{rng.Range(2, limit), rng.Range(2, limit)},
                         {rng.Range(1, limit), rng.Range(1, limit)}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.width << "x" << c.first.height << " -> "
                                        << c.second.width << "x" << c.second.height);
        TestRecord r;
        BuildRecord(&r, InterpolationLinear, tier(), c.first, c.second,
                    static_cast<uint32_t>(rng.Range(0, 63)));
        ASSERT_EQ(r.status, StatusOk);
        ExpectAxisMatchesReference(r.record()->verticalMap, tier(), false);
        ExpectAxisMatchesReference(r.record()->horizontalMap, tier(), true);
    }
}

// Record bytes from the header's end to the end of the payload.
std::vector<uint8_t> Payload(const TestRecord& r) {
    const ResizeSpec* s = r.record();
    // Eight bytes per row and column is the exact size for float tiers. Fixed-point tables end at
    // 6H + 8W, so the last 2H bytes lie behind them and must still be equal for two payloads to
    // match.
    const size_t bytes =
        8 * static_cast<size_t>(s->verticalMap.dstLength + s->horizontalMap.dstLength);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(s) + kResizeSpecPayloadOffset;
    return std::vector<uint8_t>(base, base + bytes);
}

TEST(LinearSetupTiers, AgreeWhereTheyShareArithmetic) {
    Rng rng(0xA66u);
    for (int n = 0; n < 60; ++n) {
        const ImageSize src{rng.Range(2, 400), rng.Range(2, 400)};
        const ImageSize dst{rng.Range(1, 400), rng.Range(1, 400)};
        SCOPED_TRACE(testing::Message()
                     << src.width << "x" << src.height << " -> " << dst.width << "x" << dst.height);
        TestRecord records[kTierCount];
        for (int t = 0; t < kTierCount; ++t) {
            if (TierAvailable(t)) BuildRecord(&records[t], InterpolationLinear, t, src, dst);
        }
        // Float tiers alike (the tests run the x87 unit at 53 bits), tiers 2
        // to 5 alike, and the index tables and counts of tiers 0 to 5 alike.
        if (TierAvailable(1)) EXPECT_EQ(Payload(records[0]), Payload(records[1]));
        for (int t = 3; t <= 5; ++t) {
            if (TierAvailable(t))
                EXPECT_EQ(Payload(records[2]), Payload(records[t])) << "tier " << t;
        }
        // Stops before tier 6, whose single rounding can move an index: for 2 to 6, position 1 has
        // index -1 there and 0 in the other tiers. Weights and fractions are not compared in this
        // loop, because the two formats differ.
        for (int t = 1; t <= 5; ++t) {
            if (!TierAvailable(t)) continue;
            for (const AxisMap* pair :
                 {&records[0].record()->verticalMap, &records[0].record()->horizontalMap}) {
                // The address of the map tells which axis the loop is on and selects the same axis
                // of the other record.
                const bool vertical = pair == &records[0].record()->verticalMap;
                const AxisMap& other = vertical ? records[t].record()->verticalMap
                                                : records[t].record()->horizontalMap;
                EXPECT_EQ(pair->lowBorderCount, other.lowBorderCount);
                EXPECT_EQ(pair->highBorderCount, other.highBorderCount);
                EXPECT_EQ(0, std::memcmp(pair->indexTable, other.indexTable,
                                         4 * static_cast<size_t>(other.dstLength)));
            }
        }
    }
}

// One rejected call. With nullSpec set the setup gets a null pointer in place of the block.
struct SetupErrorCase {
    const char* name;
    bool nullSpec;
    ImageSize src;
    ImageSize dst;
    int32_t status;
};

// Each case also fails every later check, so only the order gives its status.
const SetupErrorCase kSetupErrors[] = {
    {"null spec before zero size", true, {0, 5}, {-1, 4}, StatusNullPointer},
    {"zero src width before negative", false, {0, 5}, {-1, 4}, StatusNoOperation},
    {"zero src height", false, {5, 0}, {-1, 4}, StatusNoOperation},
    {"zero dst width", false, {1, -5}, {0, 4}, StatusNoOperation},
    {"zero dst height", false, {-1, 5}, {4, 0}, StatusNoOperation},
    {"negative src width", false, {-2, 5}, {4, 4}, StatusSizeError},
    {"negative src height", false, {5, -2}, {4, 4}, StatusSizeError},
    {"negative dst width", false, {5, 5}, {-4, 4}, StatusSizeError},
    {"negative dst height", false, {5, 5}, {4, -4}, StatusSizeError},
    {"src width 1", false, {1, 5}, {4, 4}, StatusSizeError},
    {"src height 1", false, {5, 1}, {4, 4}, StatusSizeError},
};

TEST_P(LinearSetup, ChecksInOrderAndWriteNothing) {
    for (const SetupErrorCase& c : kSetupErrors) {
        SCOPED_TRACE(c.name);
        // The block is filled with a known byte, so that a partly written header would show after
        // the call is refused.
        std::vector<uint8_t> block(2048, 0xA7);
        uint8_t* spec = c.nullSpec ? nullptr : block.data();
        EXPECT_EQ(kInitResizeLinearTable[tier()](c.src, c.dst, spec), c.status);
        EXPECT_EQ(block, std::vector<uint8_t>(2048, 0xA7));
    }
    // The smallest sizes the setup accepts: a source side needs 2 pixels, a destination side only
    // 1.
    TestRecord r;
    BuildRecord(&r, InterpolationLinear, tier(), ImageSize{2, 2}, ImageSize{1, 1});
    EXPECT_EQ(r.status, StatusOk);
}

// A block of exactly the queried size against a no-access page on either side.
TEST_P(LinearSetup, StaysInsideTheQueriedBlock) {
    // The destination heights 1, 31 and 95 are all odd, so the pairs start off a 4-byte boundary:
    // for 33x31 at 6 * 31 + 4 * 33 = 318.
    const ImageSize sizes[][2] = {{{2, 2}, {1, 1}}, {{640, 480}, {33, 31}}, {{5, 7}, {64, 95}}};
    for (const auto& s : sizes) {
        for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
            const uint32_t specSize = LinearSpecSize(s[0], s[1]);
            // A write past the guarded side faults at once, so an overrun stops the test at the
            // access that caused it.
            GuardedBlock block(specSize, side);
            ASSERT_EQ(kInitResizeLinearTable[tier()](s[0], s[1], block.data()), StatusOk);
            // The record need not begin at the start of the block, so it is located first and its
            // horizontal tables are then checked.
            ExpectAxisMatchesReference(LocateResizeSpec(block.data())->horizontalMap, tier(), true);
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(LinearSetup);

// Radii other than 1: the float tiers move both limits; the fixed-point
// tiers have no form for them and leave the tables alone.
TEST(LinearSetupRadius, FloatTiersApplyTheLimitsFixedTiersLeaveTables) {
    using FloatBuild = void(AxisMap*, float*, int32_t);
    using FixedBuild = void(AxisMap*, int16_t*, int32_t, int32_t);
    // Each array has one entry per tier, null where the condition is false, so the loops below
    // skip the tiers of the other kind.
    const auto floatBuilds = ZELK_TIER_VARIANTS(FloatBuild, BuildLinearAxis, LinearUsesFloat(tier));
    const auto fixedBuilds =
        ZELK_TIER_VARIANTS(FixedBuild, BuildLinearAxis, !LinearUsesFloat(tier));
    // Filled with -7, an index that none of the positions below can produce, so entries that stay
    // untouched can be told apart.
    std::vector<int32_t> indices(8, -7);
    AxisMap map{};
    // The map is filled by hand because the builders are called without the setup: lengths 4 and
    // 8, with the ratio already reduced to 1:2.
    map.srcLength = 4;
    map.dstLength = 8;
    map.srcReduced = 1;
    map.dstReduced = 2;
    map.indexTable = indices.data();
    for (int t = 0; t < kTierCount; ++t) {
        if (floatBuilds[t] == nullptr || !TierAvailable(t)) continue;
        std::vector<float> fractions(8);
        // With radius 2 the limits move inward by one pixel on each side: low counts x < 1 instead
        // of x < 0, and high counts x >= 2 instead of x >= 3.
        floatBuilds[t](&map, fractions.data(), 2);
        // x = 0.5i - 0.25: below 1 for i < 3, at least 2 for i >= 5.
        EXPECT_EQ(map.lowBorderCount, 3);
        EXPECT_EQ(map.highBorderCount, 3);
        EXPECT_EQ(indices[5], 2);
        EXPECT_EQ(fractions[5], 0.25f);
    }
    for (int t = 0; t < kTierCount; ++t) {
        if (fixedBuilds[t] == nullptr || !TierAvailable(t)) continue;
        // The float builders above have written real indices into the shared vector, so the marker
        // is restored before each call.
        std::fill(indices.begin(), indices.end(), -7);
        std::vector<int16_t> weights(16, 99);
        // The counts start at 5 so that the zeros expected below can only come from the call.
        map.lowBorderCount = map.highBorderCount = 5;
        fixedBuilds[t](&map, weights.data(), 2, 1);
        EXPECT_EQ(map.lowBorderCount, 0);
        EXPECT_EQ(map.highBorderCount, 0);
        EXPECT_EQ(indices, std::vector<int32_t>(8, -7));
        EXPECT_EQ(weights, std::vector<int16_t>(16, 99));
    }
}

}  // namespace
}  // namespace test
}  // namespace zelk
