// GoogleTest helpers for tests that run once per tier.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tiers.h"

// Skips the running test when the processor cannot execute `tier`.
#define ZELK_REQUIRE_TIER(tier)                                                          \
    do {                                                                                 \
        if (!::zelk::test::TierAvailable(tier)) {                                        \
            GTEST_SKIP() << "processor lacks tier " << (tier) << " ("                    \
                         << ::zelk::test::TierName(tier) << ")";                         \
        }                                                                                \
    } while (0)

namespace zelk {
namespace test {

// Base for value-parameterised suites over the seven tiers; SetUp skips the
// tiers the processor lacks.
class PerTierTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ZELK_REQUIRE_TIER(GetParam()); }
    int tier() const { return GetParam(); }
};

inline std::string TierParamName(const ::testing::TestParamInfo<int>& info) {
    return TierName(info.param);
}

}  // namespace test
}  // namespace zelk

// INSTANTIATE_TEST_SUITE_P over all seven tiers, named by tier.
#define ZELK_INSTANTIATE_PER_TIER(suite)                                              \
    INSTANTIATE_TEST_SUITE_P(Tiers, suite, ::testing::Range(0, ::zelk::test::kTierCount), \
                             ::zelk::test::TierParamName)
