// Entry point of every GoogleTest program of the project.
#include <gtest/gtest.h>

#include "cpu/cpu_probe.h"
#include "host_fpu.h"
#include "tiers.h"

int main(int argc, char** argv) {
    // The generic tier computes on the x87 unit and follows the host's
    // precision control; run the way Windows hosts do (53-bit precision),
    // against which its results are specified.
    zelk::test::SetHostDoublePrecision();
    // The exports linked into this program run at the test run's tier
    // (lowered by ZELK_TEST_TIER), through the engine's internal tier
    // variable; a shared library loaded beside it keeps its own.
    zelk::InitDispatch();
    zelk::selectedTier = zelk::test::HostTier();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
