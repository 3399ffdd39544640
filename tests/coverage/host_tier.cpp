// Prints the tier the real probe selects on this processor: the coverage
// gate does not ask for code of higher tiers, which cannot run here.
#include <cstdio>

#include "cpu/cpu_probe.h"

int main() {
    std::printf("%d\n", static_cast<int>(zelk::ProbedTier()));
    return 0;
}
