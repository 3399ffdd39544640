// Writes one picture to its final file through the atomic writer.
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

enum OutputFormat {
    OutputPng,  // RGB PNG
    OutputRgb,  // raw packed R,G,B
    OutputBgr,  // raw packed B,G,R
};

// Pixels are in the byte order of the format (R,G,B for PNG).
int WriteImageFile(const std::string& path, OutputFormat format, const uint8_t* pixels,
                   int32_t width, int32_t height, std::string* error);

}  // namespace zelkimg
