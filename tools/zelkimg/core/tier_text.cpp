/*
 * Turns the probed processor tier into text: number, name and, where there is one, a note in
 * brackets.
 */
#include "core/tier_text.h"

#include "common/tier_info.h"
#include "cpu/cpu_probe.h"

namespace zelkimg {

int HostTier() { return zelk::ProbedTier(); }

std::string TierText(int tier) {
    std::string text = std::to_string(tier) + " " + zelk::TierName(tier);
    // IsTier must come first, as it guards the index into kTierNotes.
    if (zelk::IsTier(tier) && zelk::kTierNotes[tier][0] != '\0') {
        text += std::string(" (") + zelk::kTierNotes[tier] + ")";
    }
    return text;
}

}  // namespace zelkimg
