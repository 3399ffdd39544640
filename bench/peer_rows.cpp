// Peer rows: OpenCV, libyuv (whole and held to one tier's instructions),
// swscale and the memory-traffic floor, on the same buffers as our rows.
#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/scale.h>
#include <libyuv/scale_rgb.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "bench_rows.h"
#include "bench_tiers.h"
#include "compute_limit.h"
#include "linear_loops.h"
#include "traffic_floor.h"

namespace zelk {
namespace bench {

namespace {

// Entry i of both vectors describes buffer set i of the pool. The matrices do not own their
// pixels, so the pool must outlive them.
struct OpenCvImages {
    std::vector<cv::Mat> src;
    std::vector<cv::Mat> dst;
};

// Headers over the pool's buffers, made before timing. I420 is one
// single-channel matrix of 1.5 times the height: Y, then U, then V.
OpenCvImages WrapPool(const BenchJob& job, const BufferPool& pool) {
    OpenCvImages images;
    for (int i = 0; i < pool.setCount; ++i) {
        const BufferSet& set = pool.sets[i];
        if (IsResize(job)) {
            images.src.emplace_back(job.srcHeight, job.srcWidth, CV_8UC3, set.src);
        } else {
            // For 1920x1080 this gives 1620 rows of 1920 bytes: 1080 of Y, then 540 that hold the
            // two quarter-size chroma planes back to back.
            images.src.emplace_back(job.srcHeight * 3 / 2, job.srcWidth, CV_8UC1, set.src);
        }
        images.dst.emplace_back(job.dstHeight, job.dstWidth, CV_8UC3, set.dst);
    }
    return images;
}

// The destination header already has the size and type of the result, so OpenCV writes into its
// buffer instead of allocating one. The two zero scale factors make resize derive them from the
// given size.
void CallOpenCv(const BenchJob& job, const cv::Mat& src, cv::Mat& dst) {
    switch (job.kind) {
        case JobLinear:
            cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
            break;
        case JobNearest:
            cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_NEAREST);
            break;
        case JobYuvToBgr:
            cv::cvtColor(src, dst, cv::COLOR_YUV2BGR_I420);
            break;
        case JobYuvToRgb:
            cv::cvtColor(src, dst, cv::COLOR_YUV2RGB_I420);
            break;
    }
}

// I420ToRGB24 stores B,G,R (our BGR order), I420ToRAW R,G,B.
int CallLibyuv(const BenchJob& job, const BufferSet& set) {
    const int w = job.srcWidth;
    const int h = job.srcHeight;
    const uint8_t* y = set.src;
    // Widened before multiplying, so large images do not overflow int. At 1920x1080, U starts at
    // byte 2073600 and V at 2592000. Halving truncates, so the layout holds for even sizes. Resize
    // jobs leave both pointers unread.
    const uint8_t* u = y + static_cast<std::size_t>(w) * h;
    const uint8_t* v = u + static_cast<std::size_t>(w / 2) * (h / 2);
    switch (job.kind) {
        case JobLinear:
            return libyuv::RGBScale(set.src, w * 3, w, h, set.dst, job.dstWidth * 3,
                                    job.dstWidth, job.dstHeight, libyuv::kFilterBilinear);
        case JobNearest:
            return libyuv::RGBScale(set.src, w * 3, w, h, set.dst, job.dstWidth * 3,
                                    job.dstWidth, job.dstHeight, libyuv::kFilterNone);
        case JobYuvToBgr:
            return libyuv::I420ToRGB24(y, w, u, w / 2, v, w / 2, set.dst, w * 3, w, h);
        case JobYuvToRgb:
            return libyuv::I420ToRAW(y, w, u, w / 2, v, w / 2, set.dst, w * 3, w, h);
    }
    // Reached only by a kind outside the switch; being nonzero, it makes RunLibyuvRow report an
    // error instead of timing nothing.
    return -1;
}

// libyuv's own flags for the instructions of one of our tiers (generic:
// none of its vector paths); 0 for a tier without a masked row. libyuv has no MOVBE flag, so both SSSE3 tiers
// get the same set. ERMS only picks rep movsb, an instruction every tier
// has.
int LibyuvFlagsForTier(const std::string& tier) {
    // Each set below extends the one before it. The initialized bit keeps the masked value from
    // becoming zero, which libyuv takes as "not yet detected" and answers by detecting the
    // processor again.
    const int base = libyuv::kCpuInitialized | libyuv::kCpuHasX86 | libyuv::kCpuHasERMS;
    const int sse2 = base | libyuv::kCpuHasSSE2;
    const int ssse3 = sse2 | libyuv::kCpuHasSSSE3;
    const int sse41 = ssse3 | libyuv::kCpuHasSSE41;
    if (tier == "generic") return base;
    if (tier == "sse2") return sse2;
    if (tier == "ssse3" || tier == "ssse3movbe") return ssse3;
    if (tier == "sse41") return sse41;
    if (tier == "avx") return sse41 | libyuv::kCpuHasAVX;
    return 0;
}

// Restores libyuv's full dispatch when a masked row ends, whichever way.
struct LibyuvMask {
    // The mask is state of the whole library, so it also governs libyuv calls on other threads
    // while this object lives.
    explicit LibyuvMask(int flags) { libyuv::MaskCpuFlags(flags); }
    ~LibyuvMask() { libyuv::MaskCpuFlags(-1); }
};

// Owns the context and frees it on each way out of the row, including the early returns; freeing
// null does nothing. Do not copy it, or both copies would free the same context.
struct SwscaleJob {
    SwsContext* context = nullptr;
    ~SwscaleJob() { sws_freeContext(context); }
};

int SwscaleFlags(const BenchJob& job) {
    return job.kind == JobNearest ? SWS_POINT : SWS_BILINEAR;
}

// Resizes use RGB24 on both sides: the channels are scaled alike, so their order does not matter
// and no format conversion is added. For the YUV jobs, the destination format alone tells BGR from
// RGB.
SwsContext* MakeSwscaleContext(const BenchJob& job) {
    const AVPixelFormat srcFormat = IsResize(job) ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV420P;
    const AVPixelFormat dstFormat = job.kind == JobYuvToBgr ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
    return sws_getContext(job.srcWidth, job.srcHeight, srcFormat, job.dstWidth, job.dstHeight,
                          dstFormat, SwscaleFlags(job), nullptr, nullptr, nullptr);
}

// Converts the whole image as one slice, from row 0 to h, and returns the number of rows written.
// Packed RGB needs only plane 0; for I420 the first stride drops from 3w to w and the two chroma
// planes are filled in.
int CallSwscale(const BenchJob& job, SwsContext* context, const BufferSet& set) {
    const int w = job.srcWidth;
    const int h = job.srcHeight;
    const uint8_t* planes[4] = {set.src, nullptr, nullptr, nullptr};
    int steps[4] = {w * 3, 0, 0, 0};
    if (!IsResize(job)) {
        planes[1] = set.src + static_cast<std::size_t>(w) * h;
        planes[2] = planes[1] + static_cast<std::size_t>(w / 2) * (h / 2);
        steps[0] = w;
        steps[1] = w / 2;
        steps[2] = w / 2;
    }
    uint8_t* out[4] = {set.dst, nullptr, nullptr, nullptr};
    const int outSteps[4] = {job.dstWidth * 3, 0, 0, 0};
    return sws_scale(context, planes, steps, 0, h, out, outSteps);
}

}  // namespace

void RunSwscaleRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    // A host makes the context once and keeps it; so does the row.
    SwscaleJob sws;
    sws.context = MakeSwscaleContext(job);
    if (sws.context == nullptr) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    // An untimed trial on the first set: a failure is negative and a partial result is short of
    // the full height, so either one ends the row before timing.
    const int rows = CallSwscale(job, sws.context, pool.sets[0]);
    if (rows != job.dstHeight) {
        state.SkipWithError(("sws_scale returned " + std::to_string(rows)).c_str());
        return;
    }
    TimeCalls(state, job, pool, temperature, [&job, &sws](const BufferSet& set) {
        benchmark::DoNotOptimize(CallSwscale(job, sws.context, set));
    });
}

void RunLibyuvTierRow(benchmark::State& state, int jobIndex, Temperature temperature, int tier) {
    // Tier numbers rise with capability. libyuv ignores requested flags that the processor lacks,
    // so without this test the row would measure a lower tier under this one's name.
    if (tier > HostTier()) {
        state.SkipWithError(("not run: this processor lacks the " + std::string(TierName(tier)) +
                             " tier").c_str());
        return;
    }
    const int flags = LibyuvFlagsForTier(TierName(tier));
    // Must be in place before RunLibyuvRow makes its trial call and must last through the timing;
    // the destructor lifts it when this function returns.
    LibyuvMask mask(flags);
    state.SetLabel("libyuv::MaskCpuFlags(0x" + [flags] {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", flags);
        return std::string(text);
    }() + ")");
    RunLibyuvRow(state, jobIndex, temperature);
}

void RunOpenCvRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    OpenCvImages images = WrapPool(job, pool);
    // Cold rows try out each set of the pool, the others only the first.
    const int count = temperature == TemperatureCold ? pool.setCount : 1;
    for (int i = 0; i < count; ++i) {
        CallOpenCv(job, images.src[i], images.dst[i]);
        // OpenCV allocates a new buffer when a header's size or type does not fit the result. The
        // pointer would then differ from the pool's, and the timing would cover writes to other
        // memory.
        if (images.dst[i].data != pool.sets[i].dst) {
            state.SkipWithError("OpenCV reallocated the destination instead of writing it");
            return;
        }
    }
    // TimeCalls hands out sets; the matching headers sit at the same index.
    const BufferSet* first = pool.sets;
    TimeCalls(state, job, pool, temperature, [&](const BufferSet& set) {
        // The position is found by pointer difference, so the callback must receive a reference to
        // an element of the pool's array; the address of a copy would give a meaningless index.
        const std::size_t i = static_cast<std::size_t>(&set - first);
        CallOpenCv(job, images.src[i], images.dst[i]);
    });
}

void RunLibyuvRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    // libyuv returns 0 on success. This trial call is untimed and runs under whatever mask the
    // caller has set.
    const int status = CallLibyuv(job, pool.sets[0]);
    if (status != 0) {
        state.SkipWithError(("libyuv returned " + std::to_string(status)).c_str());
        return;
    }
    TimeCalls(state, job, pool, temperature, [&job](const BufferSet& set) {
        benchmark::DoNotOptimize(CallLibyuv(job, set));
    });
}

// Times only the movement of the job's source and destination bytes, with no image arithmetic.
// With stream set, the stores bypass the cache, unless the destination is not 32-byte aligned:
// then the kernel falls back to ordinary stores.
void RunFloorRow(benchmark::State& state, int jobIndex, Temperature temperature, bool stream) {
    if (!TrafficFloorSupported()) {
        state.SkipWithError("not run: the floor kernel needs AVX2");
        return;
    }
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    TimeCalls(state, job, pool, temperature, [&pool, stream](const BufferSet& set) {
        if (stream) {
            TrafficFloorStream(set.src, pool.srcBytes, set.dst, pool.dstBytes);
        } else {
            TrafficFloorStore(set.src, pool.srcBytes, set.dst, pool.dstBytes);
        }
    });
}

// Times the arithmetic of a bilinear resize without touching the image buffers: the callback
// ignores its set, and the pool is there because TimeCalls takes one. The work is counted once,
// before timing, from the four image dimensions.
void RunComputeLimitRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    if (!TrafficFloorSupported()) {
        state.SkipWithError("not run: the arithmetic is that of the AVX2 tier");
        return;
    }
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    const LinearWork work =
        CountLinearWork(job.srcWidth, job.srcHeight, job.dstWidth, job.dstHeight);
    state.counters["horizontal_blocks"] = static_cast<double>(work.horizontalBlocks);
    state.counters["vertical_blocks"] = static_cast<double>(work.verticalBlocks);
    // What the export's own loops run, for the fair limit.
    LinearLoops loops;
    // Runs after the AVX2 test because it uses that tier's setup and planners. When the job takes
    // other loops, the four counters are left out rather than reported as zero.
    if (CountLinearLoops(job, &loops)) {
        state.counters["loop_tap_chain_blocks"] = loops.tapChainBlocks;
        state.counters["loop_window_registers"] = loops.windowRegisters;
        state.counters["loop_horizontal_blocks"] = loops.horizontalBlocks;
        state.counters["loop_vertical_steps"] = loops.verticalSteps;
    }
    TimeCalls(state, job, pool, temperature, [&work](const BufferSet&) {
        // Consuming the result keeps the compiler from dropping arithmetic that nothing else
        // reads.
        benchmark::DoNotOptimize(RunLinearArithmetic(work));
    });
}

}  // namespace bench
}  // namespace zelk
