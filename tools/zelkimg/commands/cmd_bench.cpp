// zelkimg bench: how fast the four jobs run here, on synthetic pictures.
#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>

#include "ZelkImageUtils.h"
#include "commands/cli_args.h"
#include "commands/commands.h"
#include "core/i420_layout.h"
#include "core/image.h"
#include "core/report.h"
#include "core/tier_text.h"
#include "jobs/frame_convert.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg bench [--size WxH]\n"
    "\n"
    "Times the four jobs of ZelkImageUtils on synthetic data and prints\n"
    "megapixels per second (of output pixels) and milliseconds per call:\n"
    "nearest and bilinear resizing of a WxH RGB image to 3/4 of its size, and\n"
    "YUV 4:2:0 to BGR and to RGB at WxH (rounded down to even).\n"
    "\n"
    "  --size WxH   source size (default 1920x1080, at least 4x4)\n"
    "  -q, --quiet  errors only on standard error (the figures still print)\n"
    "  --version    the version of zelkimg and the library\n"
    "\n"
    "Exit status: 0 done, 1 a job failed, 2 usage error.\n";

const OptionSpec kOptions[] = {{"--size", 1}};

// Each job runs for at least this long, so the figure is steady.
constexpr double kMinSeconds = 0.3;
// This matters for slow jobs: at 0.5 s a call, the time limit is met after one call, but three are
// still averaged.
constexpr int kMinCalls = 3;

// One set of buffers serves all jobs in turn, so each job overwrites the output of the one before.
struct BenchInput {
    int32_t width;
    int32_t height;
    PictureBytes rgb;       // width x height, 3 bytes a pixel
    I420Layout yuvLayout;   // of the even part
    PictureBytes yuv;       // one frame as yuvLayout says
    PictureBytes out;       // large enough for every job
};

// Deterministic noise with some structure, so no job sees a constant image.
void FillSynthetic(PictureBytes* bytes) {
    // The fixed seed gives the same bytes on every run, which keeps figures comparable between
    // runs.
    uint32_t state = 0x2545f491u;
    for (size_t i = 0; i < bytes->size(); ++i) {
        // The unsigned arithmetic wraps modulo 2^32 by design. The top byte is used because the
        // low bits of such a generator repeat quickly, and i / 97 adds a value that changes once
        // every 97 bytes.
        state = state * 1664525u + 1013904223u;
        (*bytes)[i] = static_cast<uint8_t>((state >> 24) ^ (i / 97));
    }
}

// Pairs a job with the pixel count its speed is based on. run must return 1 on success, and
// outputPixels must match the size that run really writes.
struct Job {
    const char* name;
    int (*run)(BenchInput& input);
    int64_t (*outputPixels)(const BenchInput& input);
};

// Multiplying before dividing keeps the precision: 1080 gives 810. The smallest allowed side, 4,
// gives 3, so no target side is zero.
int32_t Scaled(int32_t side) { return side * 3 / 4; }
// The first factor is widened so that the product is computed in 64 bits.
int64_t ResizedPixels(const BenchInput& in) { return int64_t{Scaled(in.width)} * Scaled(in.height); }
// Clearing the lowest bit rounds down to even, 1081 to 1080, matching the layout that RunBench
// builds.
int64_t EvenPixels(const BenchInput& in) { return int64_t{in.width & ~1} * (in.height & ~1); }

int RunNearest(BenchInput& in) {
    return ResizeRGB24Nearest(in.rgb.data(), 3 * in.width, in.width, in.height, in.out.data(),
                              3 * Scaled(in.width), Scaled(in.width), Scaled(in.height));
}

// The minimum side of 4 also satisfies the 2x2 source that bilinear resizing needs.
int RunLinear(BenchInput& in) {
    return ResizeRGB24Linear(in.rgb.data(), 3 * in.width, in.width, in.height, in.out.data(),
                             3 * Scaled(in.width), Scaled(in.width), Scaled(in.height));
}

// Making the format a template argument gives each one a plain function with the signature that
// Job::run expects.
template <OutputFormat Format>
int RunConversion(BenchInput& in) {
    return ConvertFrameEvenPart(in.yuvLayout, in.yuv.data(), Format, in.out.data());
}

const Job kJobs[] = {
    {"resize nearest", RunNearest, ResizedPixels},
    {"resize linear", RunLinear, ResizedPixels},
    {"yuv420 to bgr", RunConversion<OutputBgr>, EvenPixels},
    {"yuv420 to rgb", RunConversion<OutputRgb>, EvenPixels},
};

// Returns 1 and prints the figures, or 0 when the library refused the job.
int TimeJob(const Job& job, BenchInput& input) {
    using Clock = std::chrono::steady_clock;
    // This first call is left out of the timing. It absorbs first-use costs and detects a refusal,
    // which is why the loop below ignores the results.
    if (job.run(input) != 1) {
        std::printf("  %-16s failed: the library returned 0\n", job.name);
        return 0;
    }
    int calls = 0;
    const Clock::time_point start = Clock::now();
    double seconds = 0;
    // Both minimums must be reached, so fast jobs are bound by the time and slow ones by the call
    // count.
    while (calls < kMinCalls || seconds < kMinSeconds) {
        job.run(input);
        ++calls;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // As an example, 100 calls in 0.4 s are 4 ms each; at 1440x810, or 1166400 pixels, that prints
    // 291.6 Mpx/s.
    const double perCall = seconds / calls;
    std::printf("  %-16s %9.1f Mpx/s %9.3f ms a call\n", job.name,
                job.outputPixels(input) / perCall / 1e6, perCall * 1e3);
    return 1;
}

}  // namespace

int RunBench(int argc, char** argv) {
    ParsedArgs args;
    int status = ExitOk;
    if (!StartCommand("bench", kHelp, kOptions, int(std::size(kOptions)), argc, argv, &args,
                      &status)) {
        return status;
    }
    if (!args.positional.empty()) return ReportUsage("bench", "takes no positional arguments");
    // These defaults stay in place without --size and pass through the same range check as a typed
    // size.
    SizeArg size = {1920, 1080};
    std::string error;
    const std::string* sizeText = FindOption(args, "--size");
    if (sizeText != nullptr && !ParseSizeArg(*sizeText, 0, &size, &error)) {
        return ReportUsage("bench", error);
    }
    // This check has to come before the casts to int32_t below, as a typed side is held in 64
    // bits.
    if (size.width < 4 || size.height < 4 || !ImageSizeFits(size.width, size.height)) {
        return ReportUsage("bench", "size out of range (at least 4x4, " + ImageSizeLimitText() + ")");
    }
    BenchInput input = {static_cast<int32_t>(size.width), static_cast<int32_t>(size.height), {}, {}, {}, {}};
    const int64_t pixels = size.width * size.height;
    // The layout must be made first because it supplies frameBytes for the yuv buffer. Three bytes
    // for each source pixel are enough output for every job, since the resized picture and the
    // even part are no larger than the source.
    if (!MakeI420Layout(size.width & ~1, size.height & ~1, &input.yuvLayout, &error) ||
        !ResizeBuffer(&input.rgb, 3 * pixels, &error) ||
        !ResizeBuffer(&input.yuv, input.yuvLayout.frameBytes, &error) ||
        !ResizeBuffer(&input.out, 3 * pixels, &error)) {
        ReportError(error);
        return ExitFailed;
    }
    FillSynthetic(&input.rgb);
    FillSynthetic(&input.yuv);

    std::printf("ZelkImageUtils %d.%d.%d, tier %s, source %dx%d, resized to %dx%d\n",
                GetMajorVersion(), GetMinorVersion(), GetBugfixVersion(),
                TierText(HostTier()).c_str(), input.width, input.height, Scaled(input.width),
                Scaled(input.height));
    int failed = 0;
    // A failed job is counted but does not stop the rest, so one refusal still leaves the other
    // figures printed and turns the exit status to ExitFailed.
    for (const Job& job : kJobs) failed += TimeJob(job, input) ? 0 : 1;
    std::fflush(stdout);
    return failed == 0 ? ExitOk : ExitFailed;
}

}  // namespace zelkimg
