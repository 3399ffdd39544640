// One planar 4:2:0 frame to packed pixels: through the library's exports,
// after spreading limited-range samples to full scale when need be, or
// through a YCbCr matrix of the tool's own.
#pragma once

#include <cstdint>

#include "core/i420_layout.h"
#include "io/image_output.h"
#include "jobs/color_range.h"
#include "jobs/ycbcr_matrix.h"

namespace zelkimg {

// Converts the even part (width and height rounded down to even) of a frame
// stored as in I420Layout into rows of 3 * evenWidth bytes, in the byte
// order of the format. Returns the export's result, 1 on success.
int ConvertFrameEvenPart(const I420Layout& layout, const uint8_t* frame, OutputFormat format,
                         uint8_t* packed);

// How every frame of a job is converted, set up once.
struct FrameColour {
    ColorMatrix matrix;
    ColorRange range;     // RangeFull or RangeLimited
    YcbcrTables tables;   // for the YCbCr matrices
};
void PlanFrameColour(ColorMatrix matrix, ColorRange range, FrameColour* colour);

// Converts the even part of a frame as the plan says; the library's
// conversion of limited-range samples spreads them in the frame itself.
// Returns 1, or 0 when the library refused.
int ConvertFrameColour(const I420Layout& layout, uint8_t* frame, const FrameColour& colour,
                       OutputFormat format, uint8_t* packed);

}  // namespace zelkimg
