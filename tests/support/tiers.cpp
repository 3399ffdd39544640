#include "tiers.h"

#include "cpu/cpu_probe.h"

namespace zelk {
namespace test {

const char* TierName(int tier) {
    static const char* const kNames[kTierCount] = {"generic", "sse2",  "ssse3", "ssse3movbe",
                                                   "sse41",   "avx",   "avx2"};
    return tier >= 0 && tier < kTierCount ? kNames[tier] : "unknown";
}

int HostTier() {
    CpuFeatureMask mask = 0;
    const int32_t probed = ProbeCpuFeatures(&mask);
    return ChooseTier(probed, mask);
}

bool TierAvailable(int tier) { return tier >= 0 && tier <= HostTier(); }

}  // namespace test
}  // namespace zelk
