// How many times each loop of the AVX2 tier's bilinear resize runs for one
// job, found with that tier's own setup and planners: what the fair compute
// limit multiplies each loop's operation counts by (bench/report.py).
#pragma once

#include "bench_jobs.h"

namespace zelk {
namespace bench {

struct LinearLoops {
    double tapChainBlocks;    // fixed-tap chain blocks: 16 columns of two rows
    double windowRegisters;   // window-pass registers: 16 values of one row
    double horizontalBlocks;  // horizontal-pass blocks: 16 columns of one row
    double verticalSteps;     // vertical-pass steps: 64 values of one row
};

// False when the job takes other loops than these (neither every row in a
// fixed-tap chain, nor the window pass and the vertical pass for every row).
bool CountLinearLoops(const BenchJob& job, LinearLoops* loops);

}  // namespace bench
}  // namespace zelk
