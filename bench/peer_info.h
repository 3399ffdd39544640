// What the benchmark records about its peers: versions and thread counts.
#pragma once

#include <string>

namespace zelk {
namespace bench {

// Puts OpenCV in the benchmark's conditions: one thread, no OpenCL.
void ConfigureOpenCv();
std::string OpenCvVersion();
int OpenCvThreads();
std::string LibyuvVersion();
// "6.7.100" as the linked library reports it.
std::string SwscaleVersion();
// The thread count of a scaling context made as the swscale rows make it.
int SwscaleThreads();

}  // namespace bench
}  // namespace zelk
