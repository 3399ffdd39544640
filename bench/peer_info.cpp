#include "peer_info.h"

#include <libyuv/version.h>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <sstream>

namespace zelk {
namespace bench {

namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value after "Key:" on the build-information line that starts with
// the key, or "" when no such line exists.
std::string BuildInfoValue(const std::string& info, const std::string& key) {
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.compare(0, key.size() + 1, key + ":") == 0) {
            return Trim(trimmed.substr(key.size() + 1));
        }
    }
    return "";
}

bool SaysNo(const std::string& value) { return value.empty() || value == "NO"; }

}  // namespace

void ConfigureOpenCv() {
    cv::setNumThreads(1);
    cv::ocl::setUseOpenCL(false);
}

std::string OpenCvVersion() { return CV_VERSION; }

std::string OpenCvBuildInformation() { return cv::getBuildInformation(); }

OpenCvVerdict JudgeOpenCvBuild() {
    const std::string info = OpenCvBuildInformation();
    std::string found;
    for (const char* key : {"Intel IPP", "Intel IPP IW", "Custom HAL"}) {
        const std::string value = BuildInfoValue(info, key);
        if (!SaysNo(value)) found += std::string(found.empty() ? "" : "; ") + key + ": " + value;
    }
    if (cv::ipp::useIPP()) {
        found += std::string(found.empty() ? "" : "; ") + "cv::ipp::useIPP() is true (" +
                 cv::ipp::getIppVersion() + ")";
    }
    if (!found.empty()) {
        return {true, "build uses vendor-supplied closed primitives (" + found + ")"};
    }
    return {false, "no Intel IPP / IPP-ICV and no custom HAL in the build information; "
                   "cv::ipp::useIPP() is false; parallel framework: " +
                       BuildInfoValue(info, "Parallel framework") + ", run with " +
                       std::to_string(cv::getNumThreads()) + " thread"};
}

std::string LibyuvVersion() { return std::to_string(LIBYUV_VERSION); }

}  // namespace bench
}  // namespace zelk
