// One planar 4:2:0 frame to packed pixels through the library's exports.
#pragma once

#include <cstdint>

#include "core/i420_layout.h"
#include "io/image_output.h"

namespace zelkimg {

// Converts the even part (width and height rounded down to even) of a frame
// stored as in I420Layout into rows of 3 * evenWidth bytes, in the byte
// order of the format. Returns the export's result, 1 on success.
int ConvertFrameEvenPart(const I420Layout& layout, const uint8_t* frame, OutputFormat format,
                         uint8_t* packed);

}  // namespace zelkimg
