// Raw pixel files: headerless I420 input (declared in frame_source.h) and
// packed three-byte output for hosts that read pixels straight into memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelkimg {

// Writes rows of 3 * width bytes back to back.
int WriteRawStream(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height,
                   std::string* error);

}  // namespace zelkimg
