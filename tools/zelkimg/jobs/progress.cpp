#include "jobs/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "core/report.h"

namespace zelkimg {

namespace {

constexpr int kBarWidth = 30;
constexpr int64_t kRedrawMs = 80;  // fast enough to look live, cheap next to the work

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Draw(const Progress* progress) {
    if (progress->total > 0) {
        int64_t shown = progress->done < progress->total ? progress->done : progress->total;
        int filled = static_cast<int>(shown * kBarWidth / progress->total);
        char bar[kBarWidth + 1];
        for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kBarWidth] = '\0';
        std::fprintf(stderr, "\r%s [%s] %lld/%lld", progress->label, bar,
                     static_cast<long long>(progress->done),
                     static_cast<long long>(progress->total));
    } else {
        std::fprintf(stderr, "\r%s %lld", progress->label, static_cast<long long>(progress->done));
    }
    std::fflush(stderr);
    MarkLineOpen();
}

}  // namespace

void ProgressStart(Progress* progress, const char* label, int64_t total) {
    progress->enabled = isatty(STDERR_FILENO) && !IsQuiet() && total != 0 && total != 1 ? 1 : 0;
    progress->total = total;
    progress->done = 0;
    progress->lastDrawMs = NowMs();
    progress->label = label;
    if (progress->enabled) Draw(progress);
}

void ProgressStep(Progress* progress) {
    ++progress->done;
    if (!progress->enabled) return;
    const int64_t now = NowMs();
    if (now - progress->lastDrawMs < kRedrawMs) return;
    progress->lastDrawMs = now;
    Draw(progress);
}

void ProgressFinish(Progress* progress) {
    if (!progress->enabled) return;
    if (progress->total > 0 && progress->done > progress->total) progress->total = progress->done;
    Draw(progress);
    BreakOpenLine();
    progress->enabled = 0;
}

}  // namespace zelkimg
