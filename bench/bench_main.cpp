// Registers every row of every job, records the conditions of the run in
// the report's context, and hands over to Google Benchmark.
//
// Row names: <job>/<source size>[-<destination size>]/<hot|cold>/<impl>,
// impl one of export, engine-<tier>, opencv, libyuv, floor-store,
// floor-stream. bench/report.py reads them back.
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_rows.h"
#include "bench_tiers.h"
#include "common/types.h"
#include "peer_info.h"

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
    const OpenCvVerdict verdict = JudgeOpenCvBuild();
    const int host = HostTier();
    benchmark::AddCustomContext("zelk_host_tier", TierName(host));
    benchmark::AddCustomContext("zelk_compiler", "g++ " __VERSION__);
    benchmark::AddCustomContext("zelk_library_flags", ZELK_BENCH_LIBRARY_FLAGS);
    benchmark::AddCustomContext("zelk_llc_bytes", std::to_string(cache.lastLevelBytes));
    benchmark::AddCustomContext("zelk_llc_source", cache.source);
    benchmark::AddCustomContext("zelk_cold_pool_factor", std::to_string(kColdPoolFactor));
    benchmark::AddCustomContext("zelk_allowed_cpus", AllowedCpus());
    benchmark::AddCustomContext("opencv_version", OpenCvVersion());
    benchmark::AddCustomContext("opencv_excluded", verdict.excluded ? "yes" : "no");
    benchmark::AddCustomContext("opencv_verdict", verdict.reason);
    benchmark::AddCustomContext("libyuv_version", LibyuvVersion());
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
            Register(job, temperature, "floor-store", RunFloorRow, false);
            Register(job, temperature, "floor-stream", RunFloorRow, true);
        }
    }
}

// --zelk_opencv_info=PATH writes cv::getBuildInformation() there; the
// flag is taken out before Google Benchmark reads the rest.
void TakeOwnFlags(int* argc, char** argv) {
    const char* kFlag = "--zelk_opencv_info=";
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
            FILE* out = std::fopen(argv[i] + std::strlen(kFlag), "w");
            if (out != nullptr) {
                std::fputs(OpenCvBuildInformation().c_str(), out);
                std::fclose(out);
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
}

}  // namespace

}  // namespace bench
}  // namespace zelk

int main(int argc, char** argv) {
    using namespace zelk::bench;
    ConfigureOpenCv();
    TakeOwnFlags(&argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    AddContext();
    RegisterRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
