// Registers every row of every job, records the conditions of the run in
// the report's context, and hands over to Google Benchmark.
//
// Row names: <job>/<source size>[-<destination size>]/<hot|cold>/<impl>,
// impl one of export, engine-<tier>, opencv, libyuv, libyuv-<tier>,
// swscale, floor-store, floor-stream, compute-limit. bench/report.py reads
// them back.
#include <sched.h>

#include <cstdio>

#include <string>
#include <vector>

#include "bench_rows.h"
#include "bench_tiers.h"
#include "common/types.h"
#include "compute_limit.h"
#include "cpu/cpu_probe.h"
#include "peer_info.h"
#include "port_probes.h"
#include "traffic_floor.h"

#ifndef ZELK_BENCH_LIBRARY_FLAGS
#define ZELK_BENCH_LIBRARY_FLAGS "unknown"
#endif

namespace zelk {
namespace bench {

const char* TemperatureName(Temperature temperature) {
    return temperature == TemperatureHot ? "hot" : "cold";
}

namespace {

std::string AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return "unknown";
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) list += (list.empty() ? "" : ",") + std::to_string(cpu);
    }
    return list;
}

void AddContext() {
    const CacheInfo cache = LastLevelCache();
    const int host = HostTier();
    benchmark::AddCustomContext("zelk_host_tier", TierName(host));
    benchmark::AddCustomContext("zelk_compiler", "g++ " __VERSION__);
    benchmark::AddCustomContext("zelk_library_flags", ZELK_BENCH_LIBRARY_FLAGS);
    benchmark::AddCustomContext("zelk_llc_bytes", std::to_string(cache.lastLevelBytes));
    benchmark::AddCustomContext("zelk_llc_source", cache.source);
    benchmark::AddCustomContext("zelk_cold_pool_factor", std::to_string(kColdPoolFactor));
    benchmark::AddCustomContext("zelk_allowed_cpus", AllowedCpus());
    char text[32];
    const double ghz = MeasureClockGhz();
    std::snprintf(text, sizeof(text), "%.3f", ghz);
    benchmark::AddCustomContext("zelk_clock_ghz", text);
    // The vector throughputs of this core, for the fair compute limit.
    if (TrafficFloorSupported()) {
        const PortThroughput ports = MeasurePortThroughput();
        const struct {
            const char* name;
            double perCycle;
        } measured[] = {{"multiply", ports.multiply}, {"shuffle", ports.shuffle},
                        {"multiply_shuffle", ports.multiplyShuffle}, {"add", ports.add},
                        {"load", ports.load}, {"store", ports.store}};
        for (const auto& m : measured) {
            std::snprintf(text, sizeof(text), "%.3f", m.perCycle);
            benchmark::AddCustomContext(std::string("zelk_port_") + m.name, text);
        }
    }
    benchmark::AddCustomContext("opencv_version", OpenCvVersion());
    benchmark::AddCustomContext("opencv_threads", std::to_string(OpenCvThreads()));
    benchmark::AddCustomContext("libyuv_version", LibyuvVersion());
    benchmark::AddCustomContext("swscale_version", SwscaleVersion());
    benchmark::AddCustomContext("swscale_threads", std::to_string(SwscaleThreads()));
}

template <typename Run, typename... Extra>
void Register(int jobIndex, Temperature temperature, const std::string& impl, Run run,
              Extra... extra) {
    const std::string name = JobName(kBenchJobs[jobIndex]) + "/" +
                             TemperatureName(temperature) + "/" + impl;
    benchmark::RegisterBenchmark(name.c_str(), run, jobIndex, temperature, extra...)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

// The bilinear jobs whose compute limit the report derives.
bool IsComputeLimitJob(const BenchJob& job) {
    if (job.kind != JobLinear) return false;
    const bool down = job.srcWidth == 1920 && job.srcHeight == 1080 && job.dstWidth == 1280 &&
                      job.dstHeight == 720;
    const bool up = job.srcWidth == 1280 && job.srcHeight == 720 && job.dstWidth == 1920 &&
                    job.dstHeight == 1080;
    return down || up;
}

void RegisterRows() {
    for (int job = 0; job < kBenchJobCount; ++job) {
        for (Temperature temperature : {TemperatureHot, TemperatureCold}) {
            Register(job, temperature, "export", RunExportRow);
            for (int tier = 0; tier < zelk::kTierCount; ++tier) {
                Register(job, temperature, std::string("engine-") + TierName(tier),
                         RunEngineRow, tier);
            }
            Register(job, temperature, "opencv", RunOpenCvRow);
            Register(job, temperature, "libyuv", RunLibyuvRow);
            Register(job, temperature, "swscale", RunSwscaleRow);
            // libyuv held to the instructions of each tier below the top
            // one (the unrestricted row stands for that); at generic, its
            // plain C rows.
            for (int tier = 0; tier + 1 < zelk::kTierCount; ++tier) {
                Register(job, temperature, std::string("libyuv-") + TierName(tier),
                         RunLibyuvTierRow, tier);
            }
            Register(job, temperature, "floor-store", RunFloorRow, false);
            Register(job, temperature, "floor-stream", RunFloorRow, true);
            if (IsComputeLimitJob(kBenchJobs[job])) {
                Register(job, temperature, "compute-limit", RunComputeLimitRow);
            }
        }
    }
}

}  // namespace

}  // namespace bench
}  // namespace zelk

int main(int argc, char** argv) {
    using namespace zelk::bench;
    // The engine rows call the tier variants of the engine archive linked
    // here, whose probe state is its own (the shared library has another):
    // its start-up reads the core's cache size, which the kernels that
    // stream compare a call's bytes with, as the library's does at load.
    zelk::InitDispatch();
    ConfigureOpenCv();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    AddContext();
    RegisterRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
