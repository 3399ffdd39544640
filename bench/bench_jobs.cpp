/*
 * Holds the table of benchmark jobs and derives each job's name, buffer sizes and pixel count from
 * its entry. The rest of the benchmark refers to a job by its index in this table. The resize
 * kinds read packed three-byte pixels and the conversion kinds read planar YUV, so IsResize
 * decides both the source size and the form of the name.
 */
#include "bench_jobs.h"

namespace zelk {
namespace bench {

const BenchJob kBenchJobs[] = {
    {JobLinear, 3840, 2160, 1920, 1080},   {JobLinear, 1920, 1080, 3840, 2160},
    {JobLinear, 1920, 1080, 1280, 720},    {JobLinear, 1280, 720, 1920, 1080},
    {JobLinear, 640, 480, 320, 240},       {JobLinear, 320, 240, 640, 480},
    {JobNearest, 3840, 2160, 1920, 1080},  {JobNearest, 1920, 1080, 3840, 2160},
    {JobNearest, 1920, 1080, 1280, 720},   {JobNearest, 1280, 720, 1920, 1080},
    {JobNearest, 640, 480, 320, 240},      {JobNearest, 320, 240, 640, 480},
    {JobYuvToBgr, 3840, 2160, 3840, 2160}, {JobYuvToBgr, 1920, 1080, 1920, 1080},
    {JobYuvToBgr, 1280, 720, 1280, 720},   {JobYuvToBgr, 640, 480, 640, 480},
    {JobYuvToRgb, 3840, 2160, 3840, 2160}, {JobYuvToRgb, 1920, 1080, 1920, 1080},
    {JobYuvToRgb, 1280, 720, 1280, 720},   {JobYuvToRgb, 640, 480, 640, 480},
};
// Counted from the table, 20 entries now. PoolForJob aborts for an index past its 64 slots, so a
// table longer than that needs a larger array there.
const int kBenchJobCount = sizeof(kBenchJobs) / sizeof(kBenchJobs[0]);

bool IsResize(const BenchJob& job) { return job.kind == JobLinear || job.kind == JobNearest; }

const char* JobKindName(JobKind kind) {
    switch (kind) {
        case JobLinear: return "linear";
        case JobNearest: return "nearest";
        case JobYuvToBgr: return "yuv2bgr";
        case JobYuvToRgb: return "yuv2rgb";
    }
    return "unknown";
}

static std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string JobName(const BenchJob& job) {
    std::string name = std::string(JobKindName(job.kind)) + "/" +
                       SizeText(job.srcWidth, job.srcHeight);
    // A conversion keeps its size, so its name carries one size only.
    if (IsResize(job)) name += "-" + SizeText(job.dstWidth, job.dstHeight);
    return name;
}

std::size_t SourceBytes(const BenchJob& job) {
    // Widened before the multiplication, so the product is formed in size_t and not in int.
    // 1920x1080 gives 2073600 pixels: 6220800 bytes for a resize, 2073600 + 2 * 518400 = 3110400
    // for a conversion.
    const std::size_t pixels = static_cast<std::size_t>(job.srcWidth) * job.srcHeight;
    if (IsResize(job)) return pixels * 3;
    // Even sizes only: a full Y plane and two quarter-size chroma planes.
    return pixels + 2 * (pixels / 4);
}

std::size_t DestinationBytes(const BenchJob& job) {
    return static_cast<std::size_t>(job.dstWidth) * job.dstHeight * 3;
}

double OutputPixels(const BenchJob& job) {
    return static_cast<double>(job.dstWidth) * job.dstHeight;
}

}  // namespace bench
}  // namespace zelk
