/*
 * Puts OpenCV into its measuring conditions and reports peer versions and thread counts, some from
 * compile-time macros and some asked of the linked library.
 */
#include "peer_info.h"

#include <libyuv/version.h>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

namespace zelk {
namespace bench {

void ConfigureOpenCv() {
    cv::setNumThreads(1);
    cv::ocl::setUseOpenCL(false);
}

std::string OpenCvVersion() { return CV_VERSION; }

int OpenCvThreads() { return cv::getNumThreads(); }

std::string LibyuvVersion() { return std::to_string(LIBYUV_VERSION); }

std::string SwscaleVersion() {
    // The major number sits above bit 16, the other two take a byte each: 0x060764 reads 6.7.100.
    const unsigned v = swscale_version();
    return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF);
}

int SwscaleThreads() {
    SwsContext* context = sws_getContext(64, 64, AV_PIX_FMT_RGB24, 32, 32, AV_PIX_FMT_RGB24,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
    // -1 means no context; one without a readable thread option counts as single-threaded.
    if (context == nullptr) return -1;
    int64_t threads = -1;
    if (av_opt_get_int(context, "threads", 0, &threads) < 0) threads = 1;
    sws_freeContext(context);
    return static_cast<int>(threads);
}

}  // namespace bench
}  // namespace zelk
