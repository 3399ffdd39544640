// Which tiers this processor can run, for per-tier tests.
#pragma once

namespace zelk {
namespace test {

constexpr int kTierCount = 7;

// "generic", "sse2", "ssse3", "ssse3movbe", "sse41", "avx", "avx2".
const char* TierName(int tier);
// The tier the real probe selects on this processor.
int HostTier();
// Every tier up to the host's runs here: each tier's instruction set
// contains the ones below it.
bool TierAvailable(int tier);

}  // namespace test
}  // namespace zelk
