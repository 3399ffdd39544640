// Our rows: the exports as a host calls them, and each tier's engine
// routine alone on a record built once by the same tier.
#include <string>

#include "bench_rows.h"
#include "bench_tiers.h"
#include "cpu/dispatch.h"
#include "export_call.h"

namespace zelk {
namespace bench {

namespace {

// The qualified name picks the three-argument overload declared directly in bench; this wrapper
// only unpacks the buffer set for it.
int32_t CallExport(const BenchJob& job, const BufferSet& set) {
    return bench::CallExport(job, set.src, set.dst);
}

// A record and work buffer built by one tier, released on scope exit.
struct TierRecord {
    // Index into every dispatch table used with this record. It must not change after
    // construction, because the destructor frees through the same tier that allocated.
    int tier;
    uint8_t* spec = nullptr;
    uint8_t* buffer = nullptr;
    std::string failure;  // empty when built

    explicit TierRecord(int t) : tier(t) {}
    // Runs for half-built records too, and for conversion jobs, which never call BuildRecord, so
    // the free routine may be handed null. Pass records by reference: a copy would release the
    // same blocks a second time.
    ~TierRecord() {
        kAlignedFreeTable[tier](spec);
        kAlignedFreeTable[tier](buffer);
    }
};

std::string Failed(const char* routine, int32_t status) {
    return std::string(routine) + " returned " + StatusText(status);
}

// Follows the order the export uses: query sizes, allocate, initialise, query the work buffer,
// allocate it. The first failing step leaves its text in record.failure and returns; blocks
// obtained by then stay in the record for its destructor.
void BuildRecord(const BenchJob& job, TierRecord& record) {
    const int tier = record.tier;
    // Any kind other than JobLinear is built as nearest neighbour, so the caller must pass resize
    // jobs only.
    const bool linear = job.kind == JobLinear;
    const ImageSize srcSize = {job.srcWidth, job.srcHeight};
    const ImageSize dstSize = {job.dstWidth, job.dstHeight};
    uint32_t specSize = 0, setupSize = 0, bufferSize = 0;
    int32_t status = kQueryResizeSizesTable[tier](
        srcSize, dstSize, linear ? InterpolationLinear : InterpolationNearest, 0, &specSize,
        &setupSize);
    if (status != StatusOk) {
        record.failure = Failed("QueryResizeSizes", status);
        return;
    }
    record.spec = kAlignedAllocTable[tier](static_cast<int32_t>(specSize));
    if (record.spec == nullptr) {
        record.failure = "AlignedAlloc of the record failed";
        return;
    }
    status = linear ? kInitResizeLinearTable[tier](srcSize, dstSize, record.spec)
                    : kInitResizeNearestTable[tier](srcSize, dstSize, record.spec);
    if (status != StatusOk) {
        record.failure = Failed(linear ? "InitResizeLinear" : "InitResizeNearest", status);
        return;
    }
    // The size is computed from the initialised record, so this cannot move ahead of the init
    // call.
    status = kQueryResizeBufferSizeTable[tier](record.spec, dstSize, 3, &bufferSize);
    if (status != StatusOk) {
        record.failure = Failed("QueryResizeBufferSize", status);
        return;
    }
    record.buffer = kAlignedAllocTable[tier](static_cast<int32_t>(bufferSize));
    if (record.buffer == nullptr) record.failure = "AlignedAlloc of the work buffer failed";
}

// Runs one whole-destination call and returns the raw engine status, where success is StatusOk and
// not the 1 of the exports.
int32_t CallEngine(const BenchJob& job, const TierRecord& record, const BufferSet& set) {
    const int tier = record.tier;
    // Rows are packed without padding: a width of 64 pixels gives a step of 192 bytes.
    const int32_t srcStep = job.srcWidth * 3;
    const int32_t dstStep = job.dstWidth * 3;
    const ImagePoint origin = {0, 0};
    const ImageSize dstSize = {job.dstWidth, job.dstHeight};
    switch (job.kind) {
        case JobLinear:
            return kResizeLinearC3Table[tier](set.src, srcStep, set.dst, dstStep, origin,
                                              dstSize, BorderReplicate, nullptr, record.spec,
                                              record.buffer);
        case JobNearest:
            return kResizeNearestC3Table[tier](set.src, srcStep, set.dst, dstStep, origin,
                                               dstSize, record.spec, record.buffer);
        // Conversions take their source steps from PlanesOf and leave the record untouched.
        case JobYuvToBgr: {
            const YuvPlanes yuv = PlanesOf(job, set.src);
            return kYuv420ToBgrC3Table[tier](yuv.planes, yuv.steps, set.dst, dstStep,
                                             job.dstWidth, job.dstHeight);
        }
        case JobYuvToRgb: {
            const YuvPlanes yuv = PlanesOf(job, set.src);
            return kYuv420ToRgbC3Table[tier](yuv.planes, yuv.steps, set.dst, dstStep,
                                             job.dstWidth, job.dstHeight);
        }
    }
    // Reached only by a kind without a case above; the status then makes RunEngineRow skip the
    // row.
    return StatusModeUnsupported;
}

const char* EngineRoutineName(JobKind kind) {
    switch (kind) {
        case JobLinear: return "ResizeLinearC3";
        case JobNearest: return "ResizeNearestC3";
        case JobYuvToBgr: return "Yuv420ToBgrC3";
        case JobYuvToRgb: return "Yuv420ToRgbC3";
    }
    return "?";
}

}  // namespace

// Times the export with its per-call allocation and setup included. One untimed call on the first
// buffer set comes first, so a failing job is reported instead of measured.
void RunExportRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    if (CallExport(job, pool.sets[0]) != 1) {
        state.SkipWithError("the export returned 0 (failure)");
        return;
    }
    TimeCalls(state, job, pool, temperature, [&job](const BufferSet& set) {
        benchmark::DoNotOptimize(CallExport(job, set));
    });
}

void RunEngineRow(benchmark::State& state, int jobIndex, Temperature temperature, int tier) {
    const BenchJob& job = kBenchJobs[jobIndex];
    // Must stay ahead of the record: even building it calls this tier's routines, which may use
    // instructions the processor does not have.
    if (tier > HostTier()) {
        state.SkipWithError(("not run: this processor lacks the " + std::string(TierName(tier)) +
                             " tier").c_str());
        return;
    }
    const int sharedWith = SharedTier(job.kind, tier);
    // The label tells the reader that this row repeats another tier's code, so equal timings are
    // expected.
    if (sharedWith != tier) state.SetLabel(std::string("runs the ") + TierName(sharedWith) + " code");

    TierRecord record(tier);
    if (IsResize(job)) BuildRecord(job, record);
    // Conversion jobs skip the build, so their failure text is still empty here.
    if (!record.failure.empty()) {
        state.SkipWithError(record.failure.c_str());
        return;
    }
    const BufferPool& pool = PoolForJob(jobIndex);
    const int32_t status = CallEngine(job, record, pool.sets[0]);
    if (status != StatusOk) {
        state.SkipWithError(Failed(EngineRoutineName(job.kind), status).c_str());
        return;
    }
    // The record is built once outside the timing and reused by every call. It is captured by
    // reference and outlives TimeCalls, which leaves allocation and setup out of the result.
    TimeCalls(state, job, pool, temperature, [&job, &record](const BufferSet& set) {
        benchmark::DoNotOptimize(CallEngine(job, record, set));
    });
}

}  // namespace bench
}  // namespace zelk
