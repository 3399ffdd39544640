#include <gtest/gtest.h>

#include <string>

#include "common/tier_info.h"
#include "cpu/cpu_probe.h"

namespace {

// The build compiles each tier's code with the flags of the tier at the
// same position in its own list: the two lists must name the same tiers in
// the same order.
TEST(TierList, TheBuildAndTheCodeListTheSameTiers) {
    std::string code;
    for (int t = 0; t < zelk::kTierCount; ++t) {
        if (t != 0) code += " ";
        code += zelk::TierName(t);
    }
    EXPECT_EQ(code, ZELK_BUILD_TIERS);
    EXPECT_STREQ(zelk::TierName(zelk::kTierCount), "unknown");
    EXPECT_STREQ(zelk::TierName(-1), "unknown");
}

}  // namespace
