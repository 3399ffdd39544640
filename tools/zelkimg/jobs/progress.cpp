/*
 * Keeps a live status line on stderr by redrawing it in place as steps are counted. ProgressStart
 * sets the counters and the clock and must return before workers share the struct, since it takes
 * no lock. ProgressStep and ProgressFinish change the state and draw under the lock, so lines from
 * several workers do not mix.
 */
#include "jobs/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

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

// "0:07", "12:30", "1:02:03".
std::string ClockText(int64_t seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

// The rate so far, and then the time left at that rate, or the time taken
// once everything is done. Nothing until there is a step to measure.
std::string RateText(const Progress* progress, int64_t now, bool finished) {
    const int64_t elapsedMs = now - progress->startMs;
    // Both cases would leave no usable rate: a zero divisor here, or a zero rate dividing the
    // remaining steps below.
    if (progress->done == 0 || elapsedMs <= 0) return "";
    const double rate = 1000.0 * progress->done / elapsedMs;
    char text[64];
    std::snprintf(text, sizeof text, "  %.1f/s", rate);
    std::string line = text;
    if (finished) return line + "  " + ClockText((elapsedMs + 500) / 1000) + " taken";
    if (progress->total > progress->done) {
        // With 30 of 100 steps done in 6000 ms the rate is 5.0/s, so 70 / 5 gives "0:14 left".
        const double left = (progress->total - progress->done) / rate;
        line += "  " + ClockText(static_cast<int64_t>(left + 0.5)) + " left";
    }
    return line;
}

void Draw(const Progress* progress, int64_t now, bool finished) {
    const std::string rate = RateText(progress, now, finished);
    // Cleared to the end of the line: the rate text may get shorter.
    if (progress->total > 0) {
        // Capped so that steps beyond the total cannot fill more than kBarWidth cells.
        int64_t shown = progress->done < progress->total ? progress->done : progress->total;
        // Rounds down: 50 of 200 fills 7 of 30 cells, and the bar is full only once the total is
        // reached.
        int filled = static_cast<int>(shown * kBarWidth / progress->total);
        char bar[kBarWidth + 1];
        for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kBarWidth] = '\0';
        std::fprintf(stderr, "\r%s [%s] %lld/%lld%s\033[K", progress->label, bar,
                     static_cast<long long>(progress->done),
                     static_cast<long long>(progress->total), rate.c_str());
    } else {
        std::fprintf(stderr, "\r%s %lld%s\033[K", progress->label,
                     static_cast<long long>(progress->done), rate.c_str());
    }
    std::fflush(stderr);
    MarkLineOpen();
}

}  // namespace

void ProgressStart(Progress* progress, const char* label, int64_t total) {
    // A total of -1 passes this test and gets the plain count without a bar.
    progress->enabled = isatty(STDERR_FILENO) && !IsQuiet() && total != 0 && total != 1 ? 1 : 0;
    progress->total = total;
    progress->done = 0;
    progress->startMs = NowMs();
    progress->lastDrawMs = progress->startMs;
    progress->label = label;
    if (progress->enabled) Draw(progress, progress->startMs, false);
}

void ProgressStep(Progress* progress) {
    std::lock_guard<std::mutex> hold(progress->lock);
    ++progress->done;
    if (!progress->enabled) return;
    const int64_t now = NowMs();
    // A step that comes too soon is still counted and shows up in the next drawing.
    if (now - progress->lastDrawMs < kRedrawMs) return;
    progress->lastDrawMs = now;
    Draw(progress, now, false);
}

void ProgressFinish(Progress* progress) {
    std::lock_guard<std::mutex> hold(progress->lock);
    if (!progress->enabled) return;
    // More steps than announced raise the total, so 12 steps of 10 end as 12/12.
    if (progress->total > 0 && progress->done > progress->total) progress->total = progress->done;
    Draw(progress, NowMs(), true);
    BreakOpenLine();
    // A late step or a second finish then draws nothing.
    progress->enabled = 0;
}

}  // namespace zelkimg
