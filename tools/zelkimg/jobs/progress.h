// A one-line progress report on stderr for jobs of many files or frames:
// a bar with the count done (when the total is known), the rate, and the
// time left. It draws only when stderr is a terminal and the run is not
// --quiet, so pipes and logs stay clean.
#pragma once

#include <cstdint>
#include <mutex>

namespace zelkimg {

struct Progress {
    int enabled;
    int64_t total;  // expected steps, or -1 when unknown
    int64_t done;
    int64_t startMs;
    int64_t lastDrawMs;
    const char* label;
    std::mutex lock;  // steps may come from several workers
};

// Draws nothing for a job of a single step.
void ProgressStart(Progress* progress, const char* label, int64_t total);
// One step done; safe from any thread.
void ProgressStep(Progress* progress);
// Draws the final state and ends the line.
void ProgressFinish(Progress* progress);

}  // namespace zelkimg
