// Which tiers this processor can run, for per-tier tests.
#pragma once

#include "common/types.h"

namespace zelk {
namespace test {

using zelk::kTierCount;

// The tier's name, as the library gives it.
const char* TierName(int tier);
// The tier the real probe selects on this processor.
int HostTier();
// Every tier up to the host's runs here: each tier's instruction set
// contains the ones below it.
bool TierAvailable(int tier);

}  // namespace test
}  // namespace zelk
