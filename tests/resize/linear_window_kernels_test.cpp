// The AVX2 tier's window kernels called directly, against the reference's
// formulas: the horizontal pass over a plan's blocks, and the sweep that
// takes the blocks of two source rows (three, in a chain) through both
// passes into destination rows. Every block width, with doubled weights and
// without, the lower row's values kept or not, and chains with each choice
// of base for their two rows. Columns and weights are those of real axes,
// planned by the tier's own planner; source rows, destination rows and the
// kept values each end (or start) at a no-access page.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "guarded_memory.h"
#include "random.h"
#include "reference_linear.h"
#include "resize/linear_routines.h"
#include "tier_test.h"

namespace zelk {
namespace test {
namespace {

// An axis whose interior columns the planner gives blocks of blockColumns
// columns, with doubled weights or not (not: some column's e is 16384,
// where a coordinate falls a hair below a whole number).
struct WindowAxisCase {
    int32_t srcLength;
    int32_t dstLength;
    uint32_t blockColumns;
    bool doubled;
};

void PrintTo(const WindowAxisCase& c, std::ostream* os) {
    *os << c.srcLength << " -> " << c.dstLength;
}

const WindowAxisCase kWindowAxes[] = {
    {96, 128, 16, true}, {21, 49, 16, false},  {99, 96, 32, true},  {94, 70, 32, false},
    {128, 192, 48, true}, {13, 91, 48, false}, {260, 256, 64, true}, {213, 177, 64, false},
};

// The interior columns of one axis as the resize driver hands them to the
// planner: each column's byte offset and its e three times, once per
// channel; the planner doubles the planned columns' weights, e keeps them.
struct WindowColumns {
    std::vector<int32_t> offsets;
    std::vector<int32_t> e;
    std::vector<int16_t> channelWeights;
    avx2::LinearWindowPlan plan;
    int32_t rowBytes;
    uint32_t values;  // 3 per planned column
};

WindowColumns PlanColumns(const WindowAxisCase& c) {
    const ref::LinearAxis axis = ref::LinearAxisReference(TierAvx2, c.srcLength, c.dstLength);
    WindowColumns w;
    for (int32_t i = 0; i < c.dstLength; ++i) {
        if (axis.coordinate[i] < 0.0 || axis.coordinate[i] >= c.srcLength - 1) continue;
        w.offsets.push_back(3 * axis.index[i]);
        w.e.push_back(axis.weight[i]);
        for (int k = 0; k < 3; ++k) w.channelWeights.push_back(static_cast<int16_t>(axis.weight[i]));
    }
    w.rowBytes = 3 * c.srcLength;
    avx2::PlanLinearWindows(w.offsets.data(), static_cast<uint32_t>(w.offsets.size()), w.rowBytes,
                            w.channelWeights.data(), &w.plan);
    w.values = 3 * w.plan.blocks * w.plan.blockColumns;
    return w;
}

::testing::AssertionResult PlannedAsListed(const WindowAxisCase& c, const WindowColumns& w) {
    if (w.plan.blockColumns == c.blockColumns && w.plan.blocks > 0 &&
        (w.plan.doubled == 1) == c.doubled) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "planned " << w.plan.blocks << " blocks of "
                                         << w.plan.blockColumns << " columns, doubled "
                                         << w.plan.doubled;
}

// The Q6 horizontal value m (column m / 3, channel m % 3) of a source row.
int32_t HorizontalValue(const WindowColumns& w, const uint8_t* row, uint32_t m) {
    const uint8_t* pair = row + w.offsets[m / 3] + m % 3;
    return ref::FixedHorizontal(pair[0], pair[3], w.e[m / 3]);
}

// A source row of random bytes in guarded memory.
struct GuardedRow {
    GuardedRow(int32_t bytes, GuardSide side, Rng* rng) : block(bytes, side) {
        rng->Fill(block.data(), block.size());
    }
    GuardedBlock block;
};

class WindowKernels : public ::testing::TestWithParam<WindowAxisCase> {
protected:
    void SetUp() override { ZELK_REQUIRE_TIER(TierAvx2); }
};

TEST_P(WindowKernels, HorizontalPassOverThePlannedBlocks) {
    const WindowAxisCase& c = GetParam();
    const WindowColumns w = PlanColumns(c);
    ASSERT_TRUE(PlannedAsListed(c, w));
    Rng rng(0x3B00u + c.srcLength);
    for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
        GuardedRow row(w.rowBytes, side, &rng);
        GuardedBlock out(2 * w.values, side);
        int16_t* values = reinterpret_cast<int16_t*>(out.data());
        avx2::LinearHorizontalWindowsC3(row.block.data(), w.offsets.data(), &w.plan,
                                        w.channelWeights.data(), values, nullptr);
        for (uint32_t m = 0; m < w.values; ++m) {
            ASSERT_EQ(values[m], HorizontalValue(w, row.block.data(), m)) << "value " << m;
        }
    }
}

// How a fused sweep's rows are laid out: a group of `count` destination
// rows between two source rows, or (chain >= 0) a chain, whose bit 0 says
// that the first row's weight is above one half and bit 1 the same of the
// second row's; and whether the lower (chained: the third) row's values are
// kept.
struct SweepShape {
    int chain;
    uint32_t count;
    bool keep;
};

// e above (or, when not, at most) one half: the extremes on the first pass,
// which BlendFactor treats apart, random values after it.
int16_t WeightOnSide(bool above, int pass, Rng* rng) {
    const int32_t half = 8192;
    if (pass == 0) return static_cast<int16_t>(above ? half + 1 : half);
    if (pass == 1) return static_cast<int16_t>(above ? 16384 : 0);
    return static_cast<int16_t>(above ? rng->Range(half + 1, 16384) : rng->Range(0, half));
}

void RunSweep(const WindowAxisCase& c, const SweepShape& shape, GuardSide side, int pass,
              Rng* rng) {
    const WindowColumns w = PlanColumns(c);
    ASSERT_TRUE(PlannedAsListed(c, w));
    const bool chained = shape.chain >= 0;
    const uint32_t sourceRows = chained ? 3 : 2;
    const uint32_t destinationRows = chained ? 2 : shape.count;
    std::vector<std::unique_ptr<GuardedRow>> src;
    for (uint32_t r = 0; r < sourceRows; ++r) src.emplace_back(new GuardedRow(w.rowBytes, side, rng));
    std::vector<std::unique_ptr<GuardedBlock>> dst;
    for (uint32_t q = 0; q < destinationRows; ++q) dst.emplace_back(new GuardedBlock(w.values, side));
    GuardedBlock kept(2 * w.values, side);

    avx2::LinearFusedRows rows{};
    rows.upperRow = src[0]->block.data();
    rows.lowerRow = src[1]->block.data();
    rows.lowerValues = shape.keep ? reinterpret_cast<int16_t*>(kept.data()) : nullptr;
    rows.count = chained ? 1 : shape.count;
    int16_t weights[avx2::kLinearFusedRowsMax + 1];
    for (uint32_t q = 0; q < destinationRows; ++q) {
        const bool above = chained ? ((shape.chain >> q) & 1) != 0 : rng->Range(0, 1) == 1;
        weights[q] = WeightOnSide(above, pass, rng);
    }
    for (uint32_t q = 0; q < rows.count; ++q) {
        rows.dst[q] = dst[q]->data();
        rows.weight[q] = weights[q];
    }
    rows.nextRow = chained ? src[2]->block.data() : nullptr;
    rows.nextDst = chained ? dst[1]->data() : nullptr;
    rows.nextWeight = chained ? weights[1] : 0;
    avx2::LinearFusedWindowsC3(w.offsets.data(), &w.plan, w.channelWeights.data(), &rows);

    // Destination row q blends source rows q and q + 1 in a chain, the two
    // source rows otherwise.
    for (uint32_t q = 0; q < destinationRows; ++q) {
        const uint8_t* upper = src[chained ? q : 0]->block.data();
        const uint8_t* lower = src[chained ? q + 1 : 1]->block.data();
        for (uint32_t m = 0; m < w.values; ++m) {
            const uint8_t want = ref::FixedVertical(HorizontalValue(w, upper, m),
                                                    HorizontalValue(w, lower, m), weights[q]);
            ASSERT_EQ(dst[q]->data()[m], want) << "row " << q << " value " << m << " e " << weights[q];
        }
    }
    if (shape.keep) {
        const uint8_t* last = src[sourceRows - 1]->block.data();
        const int16_t* values = reinterpret_cast<const int16_t*>(kept.data());
        for (uint32_t m = 0; m < w.values; ++m) {
            ASSERT_EQ(values[m], HorizontalValue(w, last, m)) << "kept value " << m;
        }
    }
}

// Chains come only with doubled weights, as the driver forms them.
TEST_P(WindowKernels, FusedSweepForEveryRowLayout) {
    const WindowAxisCase& c = GetParam();
    std::vector<SweepShape> shapes;
    for (bool keep : {false, true}) {
        shapes.push_back({-1, 1, keep});
        shapes.push_back({-1, avx2::kLinearFusedRowsMax, keep});
        if (!c.doubled) continue;
        for (int chain = 0; chain < 4; ++chain) shapes.push_back({chain, 1, keep});
    }
    Rng rng(0x3B10u + c.srcLength);
    for (const SweepShape& shape : shapes) {
        for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
            for (int pass = 0; pass < 4; ++pass) {
                SCOPED_TRACE(testing::Message()
                             << "chain " << shape.chain << " rows " << shape.count
                             << (shape.keep ? " kept" : "") << " pass " << pass
                             << (side == GuardSide::End ? " end" : " start"));
                RunSweep(c, shape, side, pass, &rng);
                if (HasFatalFailure()) return;
            }
        }
    }
}

std::string AxisName(const ::testing::TestParamInfo<WindowAxisCase>& info) {
    return std::to_string(info.param.srcLength) + "to" + std::to_string(info.param.dstLength);
}

INSTANTIATE_TEST_SUITE_P(Axes, WindowKernels, ::testing::ValuesIn(kWindowAxes), AxisName);

}  // namespace
}  // namespace test
}  // namespace zelk
