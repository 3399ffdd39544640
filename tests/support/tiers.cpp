#include "tiers.h"

#include <cstdlib>

#include "cpu/cpu_probe.h"

namespace zelk {
namespace test {

const char* TierName(int tier) { return zelk::TierName(tier); }

// ZELK_TEST_TIER lowers the tier of a test run (see test_main.cpp), for
// tools that cannot run the top tiers, such as valgrind.
int HostTier() {
    static const int tier = [] {
        const int probed = ProbedTier();
        const char* forced = std::getenv("ZELK_TEST_TIER");
        if (forced == nullptr || *forced == '\0') return probed;
        const int wanted = std::atoi(forced);
        return wanted >= 0 && wanted < probed ? wanted : probed;
    }();
    return tier;
}

bool TierAvailable(int tier) { return tier >= 0 && tier <= HostTier(); }

}  // namespace test
}  // namespace zelk
