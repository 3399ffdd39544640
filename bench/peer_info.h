// What the benchmark records about its peers: versions, and whether the
// OpenCV build may be compared at all.
#pragma once

#include <string>

namespace zelk {
namespace bench {

struct OpenCvVerdict {
    bool excluded;
    std::string reason;  // why excluded, or what was checked
};

// Puts OpenCV in the benchmark's conditions: one thread, no OpenCL.
void ConfigureOpenCv();
std::string OpenCvVersion();
std::string OpenCvBuildInformation();
// A build that carries vendor-supplied closed primitives (Intel IPP or its
// ICV subset, or a custom HAL) measures those, not OpenCV's own code.
OpenCvVerdict JudgeOpenCvBuild();
std::string LibyuvVersion();

}  // namespace bench
}  // namespace zelk
