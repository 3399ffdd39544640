// One job through the exports, as a host calls them: shared by the
// benchmark's export rows and the export timer of the 32-bit builds.
#pragma once

#include <cstdint>

#include "bench_jobs.h"

namespace zelk {
namespace bench {

// The Y, U and V planes of a conversion job, one after another in the
// source buffer.
struct YuvPlanes {
    const uint8_t* planes[3];
    int32_t steps[3];
};

YuvPlanes PlanesOf(const BenchJob& job, const uint8_t* src);

// The export's result: 1 on success.
int32_t CallExport(const BenchJob& job, const uint8_t* src, uint8_t* dst);

}  // namespace bench
}  // namespace zelk
