// A one-line progress bar on stderr for jobs of many frames. It draws only
// when stderr is a terminal, so pipes and logs stay clean.
#pragma once

#include <cstdint>

namespace zelkimg {

struct Progress {
    int enabled;
    int64_t total;  // expected steps, or -1 when unknown
    int64_t done;
    int64_t lastDrawMs;
    const char* label;
};

void ProgressStart(Progress* progress, const char* label, int64_t total);
void ProgressStep(Progress* progress);
// Draws the final state and ends the line.
void ProgressFinish(Progress* progress);

}  // namespace zelkimg
