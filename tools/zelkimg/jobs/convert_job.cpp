#include "jobs/convert_job.h"

#include <iterator>

#include "commands/output_format.h"
#include "core/image.h"
#include "core/report.h"
#include "core/size_limit.h"
#include "jobs/output_names.h"
#include "jobs/worker_pool.h"

namespace zelkimg {

const OptionSpec kConvertOptions[] = {{"--size", 1},    {"--frames", 1},  {"--format", 1},
                                       {"--quality", 1}, {"--max-pixels", 1}, {"--range", 1},
                                       {"--threads", 1}};
const int kConvertOptionCount = int(std::size(kConvertOptions));

int ReadConvertJob(const ParsedArgs& args, ConvertJob* job) {
    if (args.positional.size() != 2) return ReportUsage("convert", "needs IN and OUT");
    job->input = args.positional[0];
    job->output = args.positional[1];
    std::string error;
    if (!ChooseOutputSpec(args, job->output, &job->spec, &error) ||
        (HasFramePattern(job->output) && !CheckFramePattern(job->output, &error)) ||
        !ReadMaxPixels(args, &job->maxPixels, &error)) {
        return ReportUsage("convert", error);
    }
    job->format = job->spec.format;
    const std::string* frames = FindOption(args, "--frames");
    job->rangeGiven = frames != nullptr;
    job->range = {0, -1};
    if (frames != nullptr && !ParseFrameRange(*frames, &job->range, &error)) {
        return ReportUsage("convert", error);
    }
    const std::string* size = FindOption(args, "--size");
    job->raw = size != nullptr;
    if (size != nullptr && !ParseSizeArg(*size, 0, &job->rawSize, &error)) {
        return ReportUsage("convert", error);
    }
    if (job->raw && !CheckPictureSize(job->rawSize.width, job->rawSize.height, job->maxPixels,
                                      &error)) {
        return ReportUsage("convert", "frame " + error);
    }
    const std::string* range = FindOption(args, "--range");
    job->sampleRange = RangeUnknown;
    if (range != nullptr && !ParseRangeName(*range, &job->sampleRange)) {
        return ReportUsage("convert", "unknown range '" + *range + "' (full or limited)");
    }
    if (!ParseThreadCount(FindOption(args, "--threads"), &job->threads, &error)) {
        return ReportUsage("convert", error);
    }
    return ExitOk;
}

ColorRange ChooseSampleRange(const ConvertJob& job, const FrameSource& source) {
    if (job.sampleRange != RangeUnknown) return job.sampleRange;
    const ColorRange tagged = RangeFromY4mTag(source.colorRange);
    if (tagged != RangeUnknown) return tagged;
    const std::string why = source.colorRange.empty()
                                ? (source.isY4m ? "no XCOLORRANGE tag" : "raw input carries no range")
                                : "unknown XCOLORRANGE=" + source.colorRange;
    ReportNote(job.input + ": " + why + "; converting as full range (--range limited for video levels)");
    return RangeFull;
}

int OpenConvertInput(const ConvertJob& job, FrameSource* source) {
    std::string error;
    if (!OpenFrameSource(job.input, source, &error)) {
        ReportFileError(job.input, error);
        return ExitFailed;
    }
    int status = ExitOk;
    if (source->isY4m && job.raw) {
        status = ReportUsage("convert", job.input + " is a y4m file with its own frame size; "
                                                    "--size is for raw I420 input");
    } else if (!source->isY4m && !job.raw) {
        ReportFileError(job.input, "not a YUV4MPEG2 file (for raw I420 frames give --size WxH)");
        status = ExitFailed;
    } else if (job.raw && source->fileBytes < 0 && !job.rangeGiven) {
        // A pipe or a device may never end: writing frames until it does
        // must be asked for, with an open range if need be.
        status = ReportUsage("convert", "raw input from a pipe or device needs --frames (A-B, or "
                                        "A- to read until it ends)");
    } else if (job.raw && !UseRawLayout(source, job.rawSize.width, job.rawSize.height, &error)) {
        ReportFileError(job.input, error);
        status = ExitFailed;
    } else if (source->isY4m && !CheckPictureSize(source->layout.width, source->layout.height,
                                                  job.maxPixels, &error)) {
        ReportFileError(job.input, "frame " + error);
        status = ExitFailed;
    }
    if (status != ExitOk) CloseFrameSource(source);
    return status;
}

}  // namespace zelkimg
