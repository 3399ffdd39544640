// Raw pixel files: headerless I420 input, read through a FrameSource, and
// packed three-byte output for hosts that read pixels straight into memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/frame_source.h"

namespace zelkimg {

// Raw I420 input of the given size for a source that opened without the
// y4m magic: the file must hold a whole number of frames.
int UseRawLayout(FrameSource* source, int64_t width, int64_t height, std::string* error);

// Writes rows of 3 * width bytes back to back.
int WriteRawStream(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height,
                   std::string* error);

}  // namespace zelkimg
