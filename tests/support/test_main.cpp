// Entry point of every GoogleTest program of the project.
#include <gtest/gtest.h>

#include "host_fpu.h"

int main(int argc, char** argv) {
    // The generic tier computes on the x87 unit and follows the host's
    // precision control; run the way Windows hosts do (53-bit precision),
    // against which its results are specified.
    zelk::test::SetHostDoublePrecision();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
