/*
 * Opens the input of a convert job and settles which sample range its frames are read in.
 * OpenConvertInput comes first, because ChooseSampleRange reads the tag and the y4m flag from the
 * opened source. Refusals are reported here, so the caller gets just an exit status.
 */
#include "jobs/convert_job.h"

#include "core/report.h"
#include "core/size_limit.h"
#include "io/raw_io.h"

namespace zelkimg {

ColorRange ChooseSampleRange(const ConvertJob& job, const FrameSource& source) {
    // An explicit choice returns before any note is made, even when it disagrees with the input's
    // tag.
    if (job.sampleRange != RangeUnknown) return job.sampleRange;
    const ColorRange tagged = RangeFromY4mTag(source.colorRange);
    if (tagged != RangeUnknown) return tagged;
    // A tag that is present but unrecognised is quoted in the note, and falls back just like a
    // missing one.
    const std::string why = source.colorRange.empty()
                                ? (source.isY4m ? "no XCOLORRANGE tag" : "raw input carries no range")
                                : "unknown XCOLORRANGE=" + source.colorRange;
    if (job.matrix != MatrixLibrary) {
        ReportNote(job.input + ": " + why + "; converting as limited range, as video nearly "
                                            "always is (--range full for full-scale samples)");
        return RangeLimited;
    }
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
    } else if (job.raw && !UseRawLayout(source, job.rawWidth, job.rawHeight, &error)) {
        // UseRawLayout runs inside the condition above, so raw input gets its frame layout there
        // and arrives here only when that failed.
        ReportFileError(job.input, error);
        status = ExitFailed;
    } else if (source->isY4m && !CheckPictureSize(source->layout.width, source->layout.height,
                                                  job.maxPixels, &error)) {
        ReportFileError(job.input, "frame " + error);
        status = ExitFailed;
    }
    // The source is open by now, so a refusal must close it; the caller has an open source only on
    // ExitOk.
    if (status != ExitOk) CloseFrameSource(source);
    return status;
}

}  // namespace zelkimg
