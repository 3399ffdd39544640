#include <gtest/gtest.h>

#include <cstdlib>

#include "ZelkImageUtils.h"
#include "cpu/cpu_probe.h"
#include "tiers.h"

namespace {

TEST(Version, IsOnePointOneZero) {
    EXPECT_EQ(GetMajorVersion(), 1);
    EXPECT_EQ(GetMinorVersion(), 1);
    EXPECT_EQ(GetBugfixVersion(), 0);
}

// The addresses pass through volatile storage: a compiler may otherwise
// fold the comparison of two distinct declarations to false.
TEST(Version, MinorAndMajorAreOneFunction) {
    void* volatile major = reinterpret_cast<void*>(&GetMajorVersion);
    void* volatile minor = reinterpret_cast<void*>(&GetMinorVersion);
    EXPECT_EQ(major, minor);
}

// Under an emulated processor model the run names the tier the real probe
// must select there.
TEST(Probe, SelectsTheExpectedTierForThisProcessor) {
    const char* expected = std::getenv("ZELK_EXPECT_TIER");
    const int host = zelk::test::HostTier();
    std::printf("selected tier %d (%s)\n", host, zelk::test::TierName(host));
    if (expected == nullptr) GTEST_SKIP() << "ZELK_EXPECT_TIER not set";
    EXPECT_EQ(host, std::atoi(expected));
}

}  // namespace
