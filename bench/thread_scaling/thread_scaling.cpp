// How far the exports themselves scale from 1 to N threads on this
// machine, with no interpreter in the way: the ceiling for any binding's
// thread scaling. The Python benchmark (bench/python_peers.py) runs it on
// the same jobs and cores as its own thread rows and prints the two side
// by side.
//
// usage: zelk_thread_scaling --cpus A,B,... [--threads N] [--seconds S]
// (N threads, by default one per core listed, taking the cores in turn)
//
// For each job: every thread, pinned one to a core, calls the export (or
// the chain of exports) on one shared source into results of its own (made
// and written once before the start), the same number of calls each, after
// a common start;
// calls per second of wall time, the best of 3 runs at 1 and at N threads.
// One line per job: "<job> <1-thread calls/s> <N-thread calls/s>".
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_jobs.h"
#include "export_call.h"

namespace zelk {
namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// The jobs of the Python benchmark's thread rows (1080p sources), each one
// export call or a chain of them, each call's result the next one's
// source: the antialiased reduction to a quarter is two exact halvings.
struct ScalingJob {
    const char* name;
    BenchJob calls[2];
    int callCount;
};

const ScalingJob kScalingJobs[] = {
    {"linear/1920x1080-1280x720", {{JobLinear, 1920, 1080, 1280, 720}}, 1},
    {"nearest/1920x1080-1280x720", {{JobNearest, 1920, 1080, 1280, 720}}, 1},
    {"antialiased/1920x1080-480x270",
     {{JobLinear, 1920, 1080, 960, 540}, {JobLinear, 960, 540, 480, 270}}, 2},
    {"yuv2bgr/1920x1080", {{JobYuvToBgr, 1920, 1080, 1920, 1080}}, 1},
    {"yuv2rgb/1920x1080", {{JobYuvToRgb, 1920, 1080, 1920, 1080}}, 1},
};

void PinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Destinations start on a cache line, as the Python benchmark's do.
uint8_t* AlignedBlock(std::vector<uint8_t>& storage, std::size_t bytes) {
    storage.assign(bytes + 63, 0);
    uint8_t* start = storage.data();
    return start + (-reinterpret_cast<std::uintptr_t>(start) & 63);
}

// One call of the job: each export of the chain into its own result.
void CallJob(const ScalingJob& job, const uint8_t* src, uint8_t* const* results) {
    for (int c = 0; c < job.callCount; ++c) {
        CallExport(job.calls[c], c == 0 ? src : results[c - 1], results[c]);
    }
}

double CallsPerSecond(const ScalingJob& job, const uint8_t* src, const std::vector<int>& cpus,
                      int threads, long calls) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<Clock::time_point> ends(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            PinTo(cpus[t % cpus.size()]);
            std::vector<uint8_t> storage[2];
            uint8_t* results[2] = {nullptr, nullptr};
            for (int c = 0; c < job.callCount; ++c) {
                results[c] = AlignedBlock(storage[c], DestinationBytes(job.calls[c]));
            }
            CallJob(job, src, results);
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            for (long c = 0; c < calls; ++c) CallJob(job, src, results);
            ends[t] = Clock::now();
        });
    }
    while (ready.load() < threads) {
    }
    const Clock::time_point start = Clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& worker : workers) worker.join();
    Clock::time_point last = start;
    for (const Clock::time_point& end : ends) last = end > last ? end : last;
    return threads * calls / std::chrono::duration<double>(last - start).count();
}

std::vector<int> ParseCpus(const char* text) {
    std::vector<int> cpus;
    for (const char* p = text; *p;) {
        char* next;
        cpus.push_back(static_cast<int>(std::strtol(p, &next, 10)));
        p = *next == ',' ? next + 1 : next;
        if (next == p && *p) break;
    }
    return cpus;
}

int Run(int argc, char** argv) {
    std::vector<int> cpus;
    double seconds = 0.3;
    int threads = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--cpus")) cpus = ParseCpus(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
    }
    if (cpus.empty()) {
        std::fprintf(stderr,
                     "usage: zelk_thread_scaling --cpus A,B,... [--threads N] [--seconds S]\n");
        return 2;
    }
    if (threads <= 0) threads = static_cast<int>(cpus.size());
    std::mt19937 random(7);
    for (const ScalingJob& job : kScalingJobs) {
        std::vector<uint8_t> src(SourceBytes(job.calls[0]));
        for (uint8_t& byte : src) byte = static_cast<uint8_t>(random());
        // Calls enough for `seconds` on one thread.
        const double rate = CallsPerSecond(job, src.data(), cpus, 1, 20);
        const long calls = std::max(20L, static_cast<long>(seconds * rate));
        double best[2] = {0, 0};
        for (int run = 0; run < 3; ++run) {
            best[0] = std::max(best[0], CallsPerSecond(job, src.data(), cpus, 1, calls));
            best[1] = std::max(best[1], CallsPerSecond(job, src.data(), cpus, threads, calls));
        }
        std::printf("%s %.1f %.1f\n", job.name, best[0], best[1]);
    }
    return 0;
}

}  // namespace
}  // namespace bench
}  // namespace zelk

int main(int argc, char** argv) { return zelk::bench::Run(argc, argv); }
