// The rows of every job: each times one implementation on the job's buffer
// pool. A row whose implementation reports failure is skipped with the
// reason, so the report shows it instead of a speed.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_buffers.h"
#include "bench_jobs.h"

namespace zelk {
namespace bench {

enum Temperature { TemperatureHot, TemperatureCold };

const char* TemperatureName(Temperature temperature);

// Calls call(set) once per iteration: always set 0 when hot, the next set
// of the pool each time when cold. Adds the counters the report reads.
template <typename Call>
void TimeCalls(benchmark::State& state, const BenchJob& job, const BufferPool& pool,
               Temperature temperature, Call call) {
    int next = 0;
    const int count = temperature == TemperatureCold ? pool.setCount : 1;
    for (auto _ : state) {
        call(pool.sets[next]);
        benchmark::ClobberMemory();
        if (++next == count) next = 0;
    }
    state.counters["out_pixels"] = OutputPixels(job);
    state.counters["pool_sets"] = count;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pool.srcBytes + pool.dstBytes));
}

// Our rows: the export (whole call) and one engine tier alone.
void RunExportRow(benchmark::State& state, int jobIndex, Temperature temperature);
void RunEngineRow(benchmark::State& state, int jobIndex, Temperature temperature, int tier);
// Peers, the floor and the compute limit.
void RunOpenCvRow(benchmark::State& state, int jobIndex, Temperature temperature);
void RunLibyuvRow(benchmark::State& state, int jobIndex, Temperature temperature);
// libyuv with its dispatch held to the instructions of one of our tiers.
void RunLibyuvTierRow(benchmark::State& state, int jobIndex, Temperature temperature, int tier);
void RunSwscaleRow(benchmark::State& state, int jobIndex, Temperature temperature);
// Lower bound from the arithmetic alone: the tier's per-value operations on
// register-resident data, no memory traffic (bilinear jobs only).
void RunComputeLimitRow(benchmark::State& state, int jobIndex, Temperature temperature);
void RunFloorRow(benchmark::State& state, int jobIndex, Temperature temperature, bool stream);

}  // namespace bench
}  // namespace zelk
