// Peer rows: OpenCV, libyuv and the memory-traffic floor, on the same
// buffers as our rows.
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_rgb.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench_rows.h"
#include "traffic_floor.h"

namespace zelk {
namespace bench {

namespace {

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
            images.src.emplace_back(job.srcHeight * 3 / 2, job.srcWidth, CV_8UC1, set.src);
        }
        images.dst.emplace_back(job.dstHeight, job.dstWidth, CV_8UC3, set.dst);
    }
    return images;
}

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
    return -1;
}

}  // namespace

void RunOpenCvRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    OpenCvImages images = WrapPool(job, pool);
    const int count = temperature == TemperatureCold ? pool.setCount : 1;
    for (int i = 0; i < count; ++i) {
        CallOpenCv(job, images.src[i], images.dst[i]);
        if (images.dst[i].data != pool.sets[i].dst) {
            state.SkipWithError("OpenCV reallocated the destination instead of writing it");
            return;
        }
    }
    // TimeCalls hands out sets; the matching headers sit at the same index.
    const BufferSet* first = pool.sets;
    TimeCalls(state, job, pool, temperature, [&](const BufferSet& set) {
        const std::size_t i = static_cast<std::size_t>(&set - first);
        CallOpenCv(job, images.src[i], images.dst[i]);
    });
}

void RunLibyuvRow(benchmark::State& state, int jobIndex, Temperature temperature) {
    const BenchJob& job = kBenchJobs[jobIndex];
    const BufferPool& pool = PoolForJob(jobIndex);
    const int status = CallLibyuv(job, pool.sets[0]);
    if (status != 0) {
        state.SkipWithError(("libyuv returned " + std::to_string(status)).c_str());
        return;
    }
    TimeCalls(state, job, pool, temperature, [&job](const BufferSet& set) {
        benchmark::DoNotOptimize(CallLibyuv(job, set));
    });
}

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

}  // namespace bench
}  // namespace zelk
