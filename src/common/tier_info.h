// Per-tier facts expanded from the tier list: names, notes and fallbacks.
// Data only, so any unit may include it whatever its instruction set.
#pragma once

#include "common/tier_list.h"
#include "common/types.h"

namespace zelk {

#define ZELK_TIER_NAME(value, Enum, ns, Fallback, note, arg) #ns,
#define ZELK_TIER_NOTE(value, Enum, ns, Fallback, note, arg) note,
#define ZELK_TIER_FALLBACK(value, Enum, ns, Fallback, note, arg) Tier##Fallback,

// "generic", "sse2", ... as the build and the tools name the tiers.
inline constexpr const char* kTierNames[kTierCount] = {ZELK_FOR_EACH_TIER(ZELK_TIER_NAME, ~)};
// What a tier's name leaves unsaid; "" where it says it all.
inline constexpr const char* kTierNotes[kTierCount] = {ZELK_FOR_EACH_TIER(ZELK_TIER_NOTE, ~)};
// The tier whose build serves a tier that has none of its own.
inline constexpr CpuTier kTierFallback[kTierCount] = {ZELK_FOR_EACH_TIER(ZELK_TIER_FALLBACK, ~)};

#undef ZELK_TIER_NAME
#undef ZELK_TIER_NOTE
#undef ZELK_TIER_FALLBACK

constexpr bool IsTier(int32_t tier) { return tier >= 0 && tier < kTierCount; }

// Bit t of a tier set stands for CpuTier t.
using TierSet = uint32_t;
constexpr TierSet kAllTiers = (TierSet(1) << kTierCount) - 1;

constexpr bool TierSetHas(TierSet set, int32_t tier) { return ((set >> tier) & 1u) != 0; }

// The tier whose build of a routine runs at `tier`, given the tiers that
// have builds of their own: the tier itself, else down its fallbacks.
constexpr CpuTier ServingTier(TierSet built, int32_t tier) {
    while (!TierSetHas(built, tier) && tier != TierGeneric) tier = kTierFallback[tier];
    return static_cast<CpuTier>(tier);
}

static_assert(kTierFallback[TierGeneric] == TierGeneric, "the generic tier is the last fallback");

}  // namespace zelk
