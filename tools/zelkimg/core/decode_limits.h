// What a picture reader may spend and accept: the size limit, the shared
// memory budget, and whether damaged data is decoded anyway.
#pragma once

#include <cstdint>

#include "core/memory_budget.h"

namespace zelkimg {

struct DecodeLimits {
    int64_t maxPixels;
    MemoryBudget* memory;
    // Data the file lacks or that is corrupt (a cut-off or damaged file)
    // fails the file; lenient decodes what is there, with a note.
    bool lenient;
};

}  // namespace zelkimg
