// Tiers as the benchmark reports them.
#pragma once

#include <cstdint>
#include <string>

#include "bench_jobs.h"

namespace zelk {
namespace bench {

// The tier the library's own probe selects on this processor.
int HostTier();
// "generic" .. "avx2".
const char* TierName(int tier);
// The lowest tier whose dispatch slot holds the same routine as this
// tier's for the job, i.e. the code the tier really runs.
int SharedTier(JobKind kind, int tier);
// "-9999 (StatusModeUnsupported)".
std::string StatusText(int32_t status);

}  // namespace bench
}  // namespace zelk
