// The jobs the benchmark times and the byte counts each one must move.
#pragma once

#include <cstddef>
#include <string>

namespace zelk {
namespace bench {

enum JobKind { JobLinear, JobNearest, JobYuvToBgr, JobYuvToRgb };

struct BenchJob {
    JobKind kind;
    int srcWidth;
    int srcHeight;
    int dstWidth;
    int dstHeight;
};

// Every job, in the order rows are registered and reported.
extern const BenchJob kBenchJobs[];
extern const int kBenchJobCount;

bool IsResize(const BenchJob& job);
// "linear", "nearest", "yuv2bgr", "yuv2rgb".
const char* JobKindName(JobKind kind);
// "linear/1920x1080-1280x720", "yuv2bgr/1920x1080".
std::string JobName(const BenchJob& job);
// Bytes read once: the packed 24-bit source, or the Y, U and V planes.
std::size_t SourceBytes(const BenchJob& job);
// Bytes written once: the packed 24-bit destination.
std::size_t DestinationBytes(const BenchJob& job);
double OutputPixels(const BenchJob& job);

}  // namespace bench
}  // namespace zelk
