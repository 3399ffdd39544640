/*
 * Labels a processor tier with its number and a name. The table is indexed by tier, so its entries
 * must keep the tier order.
 */
#include "tier_text.h"

#include "cpu/cpu_probe.h"

namespace zelkimg {

namespace {

const char* const kTierNames[zelk::kTierCount] = {
    "generic (integer and x87 only)",
    "sse2",
    "ssse3",
    "ssse3movbe (the SSSE3 build for processors with MOVBE)",
    "sse41 (SSE4.1)",
    "avx",
    "avx2 (AVX2, FMA, BMI1, BMI2)",
};

}  // namespace

int HostTier() { return zelk::ProbedTier(); }

std::string TierText(int tier) {
    // Out-of-range tiers keep their number: -1 gives "-1 unknown".
    const char* name = tier >= 0 && tier < zelk::kTierCount ? kTierNames[tier] : "unknown";
    return std::to_string(tier) + " " + name;
}

}  // namespace zelkimg
