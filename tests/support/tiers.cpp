#include "tiers.h"

#include "cpu/cpu_probe.h"

namespace zelk {
namespace test {

const char* TierName(int tier) { return zelk::TierName(tier); }

int HostTier() { return ProbedTier(); }

bool TierAvailable(int tier) { return tier >= 0 && tier <= HostTier(); }

}  // namespace test
}  // namespace zelk
