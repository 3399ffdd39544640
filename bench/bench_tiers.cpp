/*
 * Puts tiers and status codes into the form the benchmark reports, and finds tiers that share a
 * routine. SharedTier picks the dispatch table of the job's kind, and LowestEqualSlot searches it
 * for the first slot equal to the tier's own.
 */
#include "bench_tiers.h"

#include "cpu/cpu_probe.h"
#include "cpu/dispatch.h"

namespace zelk {
namespace bench {

int HostTier() { return ProbedTier(); }

// The qualifier is needed: an unqualified call would find this function again and recurse.
const char* TierName(int tier) { return zelk::TierName(tier); }

template <typename Fn>
static int LowestEqualSlot(const Fn* table, int tier) {
    // If slots 1, 2 and 3 hold the same routine, tier 3 yields 1; with no earlier match the tier
    // stands for itself. The tier must be a valid index into the table.
    for (int lower = 0; lower < tier; ++lower) {
        if (table[lower] == table[tier]) return lower;
    }
    return tier;
}

int SharedTier(JobKind kind, int tier) {
    switch (kind) {
        case JobLinear: return LowestEqualSlot(kResizeLinearC3Table, tier);
        case JobNearest: return LowestEqualSlot(kResizeNearestC3Table, tier);
        case JobYuvToBgr: return LowestEqualSlot(kYuv420ToBgrC3Table, tier);
        case JobYuvToRgb: return LowestEqualSlot(kYuv420ToRgbC3Table, tier);
    }
    return tier;
}

std::string StatusText(int32_t status) {
    const char* name = "unknown status";
    switch (status) {
        case StatusOk: name = "StatusOk"; break;
        case StatusNoOperation: name = "StatusNoOperation"; break;
        case StatusOddSize: name = "StatusOddSize"; break;
        case StatusSizeTruncated: name = "StatusSizeTruncated"; break;
        case StatusSizeError: name = "StatusSizeError"; break;
        case StatusNullPointer: name = "StatusNullPointer"; break;
        case StatusOutOfRange: name = "StatusOutOfRange"; break;
        case StatusContextMismatch: name = "StatusContextMismatch"; break;
        case StatusInterpolationError: name = "StatusInterpolationError"; break;
        case StatusChannelCountError: name = "StatusChannelCountError"; break;
        case StatusBorderError: name = "StatusBorderError"; break;
        case StatusModeUnsupported: name = "StatusModeUnsupported"; break;
    }
    // The number is printed as well, so a code that matches no case can still be identified.
    return std::to_string(status) + " (" + name + ")";
}

}  // namespace bench
}  // namespace zelk
