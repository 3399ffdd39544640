// What `zelkimg convert` is asked to do (commands/convert_options.h reads it
// from the command line), and the input opened accordingly.
#pragma once

#include <cstdint>
#include <string>

#include "core/frame_range.h"
#include "io/frame_source.h"
#include "io/image_output.h"
#include "jobs/color_range.h"
#include "jobs/ycbcr_matrix.h"

namespace zelkimg {

struct ConvertJob {
    std::string input;
    std::string output;
    OutputSpec spec;
    FrameRange range;
    bool rangeGiven;
    bool raw;  // raw I420 of rawWidth x rawHeight (--size), else y4m
    int64_t rawWidth;
    int64_t rawHeight;
    ColorRange sampleRange;  // from --range; RangeUnknown: the input's tag decides
    ColorMatrix matrix;      // from --matrix; the library's conversion by default
    int threads;
    int64_t maxPixels;
};

// Opens the input as y4m or, with a size, as raw I420. Returns ExitOk or
// the error already reported.
int OpenConvertInput(const ConvertJob& job, FrameSource* source);
// The range the frames are converted from: --range, else the y4m tag, else,
// with a note saying so, full for the library's conversion (its own
// reading) and limited for the YCbCr matrices (as video nearly always is).
ColorRange ChooseSampleRange(const ConvertJob& job, const FrameSource& source);

}  // namespace zelkimg
