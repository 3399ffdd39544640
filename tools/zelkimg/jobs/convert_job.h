// What `zelkimg convert` is asked to do, read from its command line, and the
// input opened accordingly.
#pragma once

#include <string>

#include "commands/cli_args.h"
#include "io/frame_source.h"
#include "io/image_output.h"
#include "jobs/color_range.h"

namespace zelkimg {

extern const OptionSpec kConvertOptions[];
extern const int kConvertOptionCount;

struct ConvertJob {
    std::string input;
    std::string output;
    OutputSpec spec;
    OutputFormat format;  // spec.format
    FrameRange range;
    bool rangeGiven;
    bool raw;
    SizeArg rawSize;
    ColorRange sampleRange;  // from --range; RangeUnknown: the input's tag decides
    int threads;
    int64_t maxPixels;
};

// Returns ExitOk, or the usage error already reported.
int ReadConvertJob(const ParsedArgs& args, ConvertJob* job);
// Opens the input as y4m or, with a size, as raw I420. Returns ExitOk or
// the error already reported.
int OpenConvertInput(const ConvertJob& job, FrameSource* source);
// The range the frames are converted from: --range, else the y4m tag, else
// full (the library's own reading) with a note saying so.
ColorRange ChooseSampleRange(const ConvertJob& job, const FrameSource& source);

}  // namespace zelkimg
