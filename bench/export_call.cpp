/*
 * Runs one job through the library's public functions, with rows packed without padding.
 * CallExport picks the function by job kind; for conversions PlanesOf first splits the single
 * source buffer into its three planes.
 */
#include "export_call.h"

#include <cstddef>

#include "ZelkImageUtils.h"

namespace zelk {
namespace bench {

YuvPlanes PlanesOf(const BenchJob& job, const uint8_t* src) {
    const int32_t w = job.srcWidth;
    // For 1920x1080, U starts at byte 2073600 and V at 2592000, and V ends at 3110400, the total
    // SourceBytes gives. The pointers refer into src, which must outlive the result.
    const std::size_t lumaBytes = static_cast<std::size_t>(w) * job.srcHeight;
    const std::size_t chromaBytes = lumaBytes / 4;
    return {{src, src + lumaBytes, src + lumaBytes + chromaBytes}, {w, w / 2, w / 2}};
}

int32_t CallExport(const BenchJob& job, const uint8_t* src, uint8_t* dst) {
    const int32_t srcStep = job.srcWidth * 3;
    const int32_t dstStep = job.dstWidth * 3;
    switch (job.kind) {
        case JobLinear:
            return ResizeRGB24Linear(src, srcStep, job.srcWidth, job.srcHeight, dst, dstStep,
                                     job.dstWidth, job.dstHeight);
        case JobNearest:
            return ResizeRGB24Nearest(src, srcStep, job.srcWidth, job.srcHeight, dst, dstStep,
                                      job.dstWidth, job.dstHeight);
        case JobYuvToBgr: {
            const YuvPlanes yuv = PlanesOf(job, src);
            return ConvertYUV420ToBGR(yuv.planes, yuv.steps, dst, dstStep, job.dstWidth,
                                      job.dstHeight);
        }
        case JobYuvToRgb: {
            const YuvPlanes yuv = PlanesOf(job, src);
            return ConvertYUV420ToRGB(yuv.planes, yuv.steps, dst, dstStep, job.dstWidth,
                                      job.dstHeight);
        }
    }
    // Reached only by a kind outside the four cases; 0 differs from the 1 that means success.
    return 0;
}

}  // namespace bench
}  // namespace zelk
