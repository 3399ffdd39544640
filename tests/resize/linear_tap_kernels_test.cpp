// The fixed-tap sweeps of the fixed-point tiers called directly: which
// ratios the plan takes, and every sweep shape (one to four rows on a pair
// of source rows, chains with and without a shared middle weight) against
// the reference's two passes, value by value, with every byte value at
// every tap, on rows that end (or start) at a no-access page.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "guarded_memory.h"
#include "reference_linear.h"
#include "resize/linear_routines.h"
#include "tier_test.h"
#include "tier_variants.h"

namespace zelk {
namespace test {
namespace {

using PlanTapsFn = void(const int32_t*, const int16_t*, uint32_t, int64_t, const int16_t*, int32_t,
                        LinearTapPlan*);
using TapRowsFn = void(const int32_t*, const LinearTapPlan*, const LinearTapRows*);

const auto kPlanTaps = ZELK_TIER_VARIANTS(PlanTapsFn, PlanLinearTaps, !LinearUsesFloat(tier));
const auto kTapRows = ZELK_TIER_VARIANTS(TapRowsFn, LinearTapRowsC3, !LinearUsesFloat(tier));

class TapKernels : public PerTierTest {
protected:
    void SetUp() override {
        PerTierTest::SetUp();
        if (LinearUsesFloat(tier())) GTEST_SKIP() << "a float tier";
    }
};

// One axis as the driver hands it to the plan: the interior's column
// offsets (3 * left source index) and (16384 - e, e) weight pairs.
struct TapColumns {
    std::vector<int32_t> offsets;
    std::vector<int16_t> pairs;
    std::vector<int16_t> weights;  // e alone, for the rows
};

TapColumns InteriorOf(int tier, int32_t src, int32_t dst) {
    const ref::LinearAxis axis = ref::LinearAxisReference(tier, src, dst);
    TapColumns c;
    for (int32_t j = axis.lowCount; j < dst - axis.highCount; ++j) {
        c.offsets.push_back(3 * axis.index[j]);
        c.pairs.push_back(static_cast<int16_t>(16384 - axis.weight[j]));
        c.pairs.push_back(static_cast<int16_t>(axis.weight[j]));
        c.weights.push_back(static_cast<int16_t>(axis.weight[j]));
    }
    return c;
}

struct PlanCase {
    int32_t srcWidth, dstWidth, srcHeight, dstHeight;
    uint32_t columnUnit, rowUnit;  // 0, 0: not planned
};

// Quarters (3:2) and eighths (3:4, 5:4) both ways; sixteenths across with
// quarters down (7:8 by 3:2); thirds and fifths (2:3, 4:3, 4:5) and
// sixteenths both ways never.
const PlanCase kPlanCases[] = {
    {96, 64, 72, 48, 4, 4},     {1920, 1280, 1080, 720, 4, 4}, {60, 80, 60, 80, 8, 8},
    {100, 80, 100, 80, 8, 8},   {96, 64, 100, 80, 4, 8},       {70, 80, 96, 64, 16, 4},
    {64, 96, 72, 48, 0, 0},     {96, 64, 64, 96, 0, 0},        {80, 60, 80, 60, 0, 0},
    {80, 100, 80, 100, 0, 0},   {70, 80, 70, 80, 0, 0},        {12, 8, 72, 48, 0, 0},
};

TEST_P(TapKernels, PlansTheRatiosWhoseWeightsAreQuartersOrEighths) {
    for (const PlanCase& c : kPlanCases) {
        const TapColumns columns = InteriorOf(tier(), c.srcWidth, c.dstWidth);
        const TapColumns rows = InteriorOf(tier(), c.srcHeight, c.dstHeight);
        LinearTapPlan plan;
        kPlanTaps[tier()](columns.offsets.data(), columns.pairs.data(),
                          static_cast<uint32_t>(columns.offsets.size()), 3 * c.srcWidth,
                          rows.weights.data(), static_cast<int32_t>(rows.weights.size()), &plan);
        SCOPED_TRACE(testing::Message() << c.srcWidth << "x" << c.srcHeight << " -> "
                                        << c.dstWidth << "x" << c.dstHeight);
        if (c.columnUnit == 0) {
            EXPECT_EQ(plan.blocks, 0u);
            continue;
        }
        ASSERT_GT(plan.blocks, 0u);
        EXPECT_EQ(plan.columnUnit, c.columnUnit);
        EXPECT_EQ(plan.rowUnit, c.rowUnit);
        // Whole blocks whose windows stay in the row: all but at most the
        // last one, whose windows may run past the row's end.
        const uint32_t whole = static_cast<uint32_t>(columns.offsets.size()) / plan.blockColumns;
        EXPECT_GE(plan.blocks + 1, whole);
        EXPECT_LE(plan.blocks, whole);
    }
}

struct ShapeCase {
    int32_t srcWidth, dstWidth;  // the columns' ratio
    uint32_t rowUnit;            // V, the rows' weights in units of 16384 / V
    uint32_t count;
    bool chain;
    uint32_t taps[kLinearTapRowsMax];  // each row's lower-row weight, in units of 1/V
};

// Every sweep shape on each column pattern: the chains of 3:2 (middle row
// weighed alike, one multiply-add for it, on the window layout the sweep
// knows) and of 5:4 (not alike), and one to four rows on a pair.
const ShapeCase kShapeCases[] = {
    {96, 64, 4, 2, true, {1, 3}},       {96, 64, 4, 2, true, {2, 1}},
    {100, 80, 8, 2, true, {1, 3}},      {100, 80, 8, 2, true, {5, 3}},
    {60, 80, 8, 2, true, {7, 5}},       {70, 80, 4, 2, true, {3, 1}},
    {96, 64, 4, 1, false, {0}},         {60, 80, 8, 2, false, {3, 7}},
    {100, 80, 8, 3, false, {1, 4, 6}},  {96, 64, 16, 4, false, {0, 5, 10, 15}},
    {70, 80, 4, 4, false, {0, 1, 2, 3}}, {100, 80, 2, 1, false, {1}},
};

// Source rows in blocks of exactly their bytes against a no-access page.
struct TapSource {
    std::unique_ptr<GuardedBlock> rows[3];
};

TEST_P(TapKernels, EveryShapeMatchesTheTwoPassesForEveryByteAtEveryTap) {
    for (const ShapeCase& c : kShapeCases) {
        const TapColumns columns = InteriorOf(tier(), c.srcWidth, c.dstWidth);
        // Row weights that admit the case's unit: every tap value once.
        std::vector<int16_t> vWeights;
        for (uint32_t v = 0; v < c.rowUnit; ++v) {
            vWeights.push_back(static_cast<int16_t>(v * (16384 / c.rowUnit)));
        }
        LinearTapPlan plan;
        const uint32_t n = static_cast<uint32_t>(columns.offsets.size());
        const int32_t rowBytes = 3 * c.srcWidth;
        kPlanTaps[tier()](columns.offsets.data(), columns.pairs.data(), n, rowBytes,
                          vWeights.data(), static_cast<int32_t>(vWeights.size()), &plan);
        SCOPED_TRACE(testing::Message() << c.srcWidth << " -> " << c.dstWidth << " V "
                                        << c.rowUnit << " rows " << c.count
                                        << (c.chain ? " chain" : ""));
        ASSERT_GT(plan.blocks, 0u);
        ASSERT_EQ(plan.rowUnit, c.rowUnit);
        const uint32_t done = plan.blocks * plan.blockColumns;
        for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
            TapSource source;
            const int sourceRows = c.chain ? 3 : 2;
            for (int k = 0; k < sourceRows; ++k) {
                source.rows[k].reset(new GuardedBlock(static_cast<size_t>(rowBytes), side));
            }
            std::vector<std::unique_ptr<GuardedBlock>> dst;
            for (uint32_t q = 0; q < c.count; ++q) {
                dst.emplace_back(new GuardedBlock(3 * static_cast<size_t>(done), side));
            }
            LinearTapRows rows;
            rows.upper = source.rows[0]->data();
            rows.lower = source.rows[1]->data();
            rows.next = c.chain ? source.rows[2]->data() : nullptr;
            rows.count = c.count;
            for (uint32_t q = 0; q < c.count; ++q) {
                rows.dst[q] = dst[q]->data();
                rows.weight[q] = static_cast<int16_t>(c.taps[q] * (16384 / c.rowUnit));
            }
            // The 128-bit tiers prefetch these; any rows will do.
            for (int k = 0; k < 3; ++k) rows.ahead[k] = side == GuardSide::End ? rows.upper : nullptr;
            // Rounds 0 to 255 give every byte every value; then all zeros,
            // all 255 (the largest sums) and alternating extremes.
            for (int round = 0; round < 259; ++round) {
                for (int k = 0; k < sourceRows; ++k) {
                    uint8_t* row = source.rows[k]->data();
                    for (int32_t p = 0; p < rowBytes; ++p) {
                        row[p] = round < 256   ? static_cast<uint8_t>(round + 37 * p + 101 * k)
                                 : round == 256 ? 0
                                 : round == 257 ? 255
                                                : static_cast<uint8_t>((p / 3 + k) & 1 ? 255 : 0);
                    }
                }
                kTapRows[tier()](columns.offsets.data(), &plan, &rows);
                for (uint32_t q = 0; q < c.count; ++q) {
                    const uint8_t* top = c.chain && q == 1 ? rows.lower : rows.upper;
                    const uint8_t* bottom = c.chain && q == 1 ? rows.next : rows.lower;
                    for (uint32_t m = 0; m < 3 * done; ++m) {
                        const int32_t o = columns.offsets[m / 3] + static_cast<int32_t>(m % 3);
                        const int32_t e = columns.weights[m / 3];
                        const uint8_t want = ref::FixedVertical(
                            ref::FixedHorizontal(top[o], top[o + 3], e),
                            ref::FixedHorizontal(bottom[o], bottom[o + 3], e), rows.weight[q]);
                        ASSERT_EQ(rows.dst[q][m], want)
                            << "round " << round << " row " << q << " value " << m;
                    }
                }
            }
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(TapKernels);

}  // namespace
}  // namespace test
}  // namespace zelk
