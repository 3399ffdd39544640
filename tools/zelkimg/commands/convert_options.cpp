/*
 * Fills a ConvertJob from the parsed arguments of convert and stops at the first bad value with a
 * usage error. The output name, its format and the pixel limit are settled first, then the frames,
 * the raw size, the sample range, the matrix and the threads. An absent option leaves its default
 * in the job. After an error the job is only partly filled.
 */
#include "commands/convert_options.h"

#include <iterator>

#include "commands/job_options.h"
#include "commands/output_format.h"
#include "core/report.h"
#include "core/size_limit.h"
#include "jobs/output_names.h"

namespace zelkimg {

// --format, --quality, --subsampling, --png-level and --force are not looked up below;
// ChooseOutputSpec reads them.
const OptionSpec kConvertOptions[] = {{"--size", 1},        {"--frames", 1},     {"--format", 1},
                                       {"--quality", 1},     {"--max-pixels", 1}, {"--range", 1},
                                       {"--threads", 1},     {"--matrix", 1},     {"--subsampling", 1},
                                       {"--png-level", 1},   {"--force", 0}};
const int kConvertOptionCount = int(std::size(kConvertOptions));

int ReadConvertJob(const ParsedArgs& args, ConvertJob* job) {
    if (args.positional.size() != 2) return ReportUsage("convert", "needs IN and OUT");
    job->input = args.positional[0];
    job->output = args.positional[1];
    std::string error;
    // maxPixels has to be read here, before the raw frame size is checked against it further down.
    if (!ChooseOutputSpec(args, job->output, &job->spec, &error) ||
        (HasFramePattern(job->output) && !CheckFramePattern(job->output, &error)) ||
        !ReadMaxPixels(args, &job->maxPixels, &error)) {
        return ReportUsage("convert", error);
    }
    const std::string* frames = FindOption(args, "--frames");
    job->rangeGiven = frames != nullptr;
    // From frame 0 to the last one, so the whole input, unless --frames narrows it.
    job->range = {0, -1};
    if (frames != nullptr && !ParseFrameRange(*frames, &job->range, &error)) {
        return ReportUsage("convert", error);
    }
    const std::string* size = FindOption(args, "--size");
    // Giving --size is what marks the input as raw; without it both raw sides stay 0 and skip the
    // size check.
    job->raw = size != nullptr;
    SizeArg rawSize = {0, 0};
    if (size != nullptr && !ParseSizeArg(*size, 0, &rawSize, &error)) {
        return ReportUsage("convert", error);
    }
    job->rawWidth = rawSize.width;
    job->rawHeight = rawSize.height;
    if (job->raw && !CheckPictureSize(job->rawWidth, job->rawHeight, job->maxPixels, &error)) {
        return ReportUsage("convert", "frame " + error);
    }
    const std::string* range = FindOption(args, "--range");
    job->sampleRange = RangeUnknown;
    if (range != nullptr && !ParseRangeName(*range, &job->sampleRange)) {
        return ReportUsage("convert", "unknown range '" + *range + "' (full or limited)");
    }
    const std::string* matrix = FindOption(args, "--matrix");
    job->matrix = MatrixLibrary;
    if (matrix != nullptr && !ParseMatrixName(*matrix, &job->matrix)) {
        return ReportUsage("convert", "unknown matrix '" + *matrix + "' (library, bt601 or bt709)");
    }
    if (!ParseThreadCount(FindOption(args, "--threads"), &job->threads, &error)) {
        return ReportUsage("convert", error);
    }
    return ExitOk;
}

}  // namespace zelkimg
