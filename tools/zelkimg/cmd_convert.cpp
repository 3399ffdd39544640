// zelkimg convert: YUV 4:2:0 frames (y4m or raw I420) to RGB PNG, JPEG or
// raw packed pixels.
#include <cstdio>
#include <vector>

#include "atomic_output.h"
#include "cli_args.h"
#include "commands.h"
#include "convert_job.h"
#include "frame_convert.h"
#include "frame_sink.h"
#include "frame_source.h"
#include "image.h"
#include "output_names.h"
#include "progress.h"
#include "report.h"

namespace zelkimg {

namespace {

// Implements the convert command: arguments become a job, the names are checked, the source is
// opened, the sink is planned, and then frames pass one at a time from source to sink. Two
// buffers, one for the planar frame and one for its packed pixels, are reused for all frames, so
// memory use does not grow with the length of the clip. Errors are reported where they are found,
// and callers only pass the exit status on. The source's nextFrame counter drives both the skip to
// the range and the conversion loop, and it also supplies the numbers used in names and messages.
const char kHelp[] =
    "usage: zelkimg convert IN.y4m OUT [--frames A-B] [--format FMT] [--quality Q]\n"
    "       zelkimg convert IN.yuv OUT --size WxH [--frames A-B] [--format FMT] ...\n"
    "\n"
    "Converts planar YUV 4:2:0 frames to packed RGB with ZelkImageUtils.\n"
    "IN is a YUV4MPEG2 stream (chroma tag 420, 420jpeg, 420mpeg2, 420paldv or\n"
    "none) or, with --size, raw I420 frames stored back to back; - reads\n"
    "standard input, as a stream. Raw input from a pipe or device needs\n"
    "--frames (A- reads until it ends).\n"
    "\n"
    "  --size WxH        frame size of raw I420 input\n"
    "  --frames A-B      convert frames A to B, numbered from 0 (also A- and A)\n"
    "  --format FMT      png, jpeg, rgb or bgr (raw packed bytes, 3 a pixel, rows\n"
    "                    back to back), for a name that does not say it: OUT\n"
    "                    ending in .png, .jpg, .jpeg, .rgb or .bgr picks it\n"
    "  --quality Q       JPEG quality, 1 to 100 (default 90)\n"
    "  --max-pixels N    refuse frames of more than N pixels (default 268435456)\n"
    "\n"
    "Where the frames go:\n"
    "  OUT with %d or %04d   one file per frame, numbered as the frames are:\n"
    "                        f_%04d.png gives f_0000.png, f_0001.png, ...\n"
    "  -                     standard output, all frames back to back\n"
    "  OUT.rgb, OUT.bgr      one file of all frames back to back\n"
    "  OUT.png, OUT.jpg      OUT for a clip of one frame; with more frames, or\n"
    "                        with --frames, clip.png gives clip_0000.png, ...\n"
    "An odd frame size loses its last column or row (the library converts the\n"
    "even part), and a note says so. Each file appears only once it is\n"
    "complete; no frame is written when one of the names is the input. A\n"
    "progress bar shows on a terminal; messages go to standard error.\n"
    "Exit status: 0 done, 1 the job failed, 2 usage error.\n";

// Notes about what the output will not show, said once per run.
int ReportFrameShape(const ConvertJob& job, const FrameSource& source) {
    const I420Layout& layout = source.layout;
    const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height);
    // Rounding down to even would turn a side of 1 into 0, so such a frame has no output at all.
    // Past this check the even part is at least 2x2.
    if (layout.width < 2 || layout.height < 2) {
        ReportFileError(job.input, "frame size " + size + " holds no 2x2 block to convert");
        return ExitFailed;
    }
    // The OR has its low bit set if either side is odd: 7x6 gives 7, so the note announces 6x6.
    // The status stays ExitOk.
    if ((layout.width | layout.height) & 1) {
        ReportNote(job.input + ": frame size " + size + " is odd; writing the even part, " +
                   std::to_string(layout.width & ~1) + "x" + std::to_string(layout.height & ~1));
    }
    if (source.interlace == 't' || source.interlace == 'b' || source.interlace == 'm') {
        ReportNote(job.input + ": interlaced frames (I" + std::string(1, source.interlace) +
                   ") are converted as whole frames");
    }
    return ExitOk;
}

// Builds the tail of an error message. nextFrame is the first frame that did not get written, so
// with a range starting at 5 and a failure at 8 it says frames 5-7 were written. For a sink that
// does not keep earlier frames, the output as a whole is reported as not written.
std::string WrittenText(const ConvertJob& job, const FrameSink& sink, int64_t nextFrame) {
    if (nextFrame <= job.range.first) return "; no frame was written";
    if (!SinkKeepsEarlierFrames(sink)) return "; " + sink.output + " was not written";
    return "; frames " + std::to_string(job.range.first) + "-" + std::to_string(nextFrame - 1) +
           " were written";
}

// Converts and writes one frame; returns ExitOk or the error reported
// (a closed standard output is not reported, and ends the job with ExitFailed).
int WriteFrame(const ConvertJob& job, FrameSource* source, FrameSink* sink, const uint8_t* frame,
               uint8_t* packed) {
    // Reading the frame has already moved nextFrame on, so the frame in hand is one behind it.
    const int64_t number = source->nextFrame - 1;
    if (ConvertFrameEvenPart(source->layout, frame, job.format, packed) != 1) {
        ReportError("the library failed to convert frame " + std::to_string(number) + " of " +
                    job.input);
        return ExitFailed;
    }
    // Only a clip of one frame, with no range asked for, writes OUT itself.
    const bool single = sink->kind == SinkFilePerFrame && !job.rangeGiven && number == 0 &&
                        SourceAtEnd(source);
    std::string name;
    std::string error;
    // WriteSinkFrame can replace this status to say why it refused; it counts only when the result
    // is WriteFailed.
    int refusal = ExitFailed;
    const int written = WriteSinkFrame(sink, number, single, packed, source->layout.width & ~1,
                                       source->layout.height & ~1, &name, &refusal, &error);
    if (written == WriteFailed) ReportFileError(name, error);
    if (written != WriteDone) return written == WriteFailed ? refusal : ExitFailed;
    return ExitOk;
}

// frameCount is the number of frames read before the input ended. An open range prints without an
// upper end: 4 frames and a range from 10 give "has only 4 frames, none in the range 10-".
std::string NothingInRangeText(const ConvertJob& job, int64_t frameCount) {
    if (frameCount == 0) return "holds no frames";
    return "has only " + std::to_string(frameCount) + " frames, none in the range " +
           std::to_string(job.range.first) + "-" +
           (job.range.last >= 0 ? std::to_string(job.range.last) : "");
}

// Reads past the frames before the range; returns ExitOk or the error reported.
int SkipToRange(const ConvertJob& job, FrameSource* source, uint8_t* frame) {
    std::string error;
    // Frames before the range are read in order into the caller's buffer and overwritten by the
    // next one. A result of 0 means the input ended, and nextFrame is then the frame count.
    while (source->nextFrame < job.range.first) {
        const int got = ReadNextFrame(source, frame, &error);
        if (got == 1) continue;
        ReportFileError(job.input, got == 0 ? NothingInRangeText(job, source->nextFrame) : error);
        return ExitFailed;
    }
    return ExitOk;
}

// Both ends of the range are included, so 3-7 gives 5. The number feeds only the progress display;
// the conversion loop does not rely on it.
int64_t FramesExpected(const ConvertJob& job, const FrameSource& source) {
    if (job.range.last >= 0) return job.range.last - job.range.first + 1;
    return EstimateFramesLeft(source);
}

int ConvertFrames(const ConvertJob& job, FrameSource* source, FrameSink* sink) {
    PixelBuffer frame;
    PixelBuffer packed;
    std::string error;
    // Starting with a 64-bit 3 keeps the whole product in 64 bits. A 7x5 frame needs 3 * 6 * 4 =
    // 72 bytes.
    const int64_t packedBytes =
        int64_t{3} * (source->layout.width & ~1) * (source->layout.height & ~1);
    if (!AllocatePixels(&frame, source->layout.frameBytes, &error) ||
        !AllocatePixels(&packed, packedBytes, &error)) {
        ReportError(error);
        return ExitFailed;
    }
    int status = SkipToRange(job, source, frame.get());
    if (status != ExitOk) return status;
    Progress progress;
    ProgressStart(&progress, "converting", FramesExpected(job, *source));
    // A negative last means the range is open, and only the end of the input or an error stops the
    // loop.
    while (status == ExitOk && (job.range.last < 0 || source->nextFrame <= job.range.last)) {
        // Taken before the read advances the counter, so the messages below name the frame that
        // was being attempted.
        const int64_t number = source->nextFrame;
        const int got = ReadNextFrame(source, frame.get(), &error);
        // Must be tested before the other end-of-input cases: with an open range, an input without
        // a single wanted frame would otherwise count as success.
        if (got == 0 && number == job.range.first) {
            ReportFileError(job.input, NothingInRangeText(job, number));
            status = ExitFailed;
        } else if (got == 0 && job.range.last >= 0) {
            // With range 2-9 and an input of 5 frames, number is 5 here: the input ends after
            // frame 4, and frames 2-4 are the ones already handled.
            ReportFileError(job.input, "ends after frame " + std::to_string(number - 1) +
                                           ", inside the range " + std::to_string(job.range.first) +
                                           "-" + std::to_string(job.range.last) +
                                           WrittenText(job, *sink, number));
            status = ExitFailed;
        } else if (got == 0) {
            // The end of the input is the normal finish of an open range, so status stays ExitOk.
            break;
        } else if (got < 0) {
            ReportFileError(job.input, error + WrittenText(job, *sink, number));
            status = ExitFailed;
        } else {
            status = WriteFrame(job, source, sink, frame.get(), packed.get());
            ProgressStep(&progress);
        }
    }
    ProgressFinish(&progress);
    // The sink is told whether the loop succeeded. Finishing can itself fail, which turns a
    // successful run into a failed one.
    if (!FinishFrameSink(sink, status == ExitOk, &error)) {
        ReportFileError(sink->output, error);
        status = ExitFailed;
    }
    return status;
}

}  // namespace

int RunConvert(int argc, char** argv) {
    ParsedArgs args;
    int status = ExitOk;
    // A false return means the command is over, with the exit status already set.
    if (!StartCommand("convert", kHelp, kConvertOptions, kConvertOptionCount, argc, argv, &args,
                      &status)) {
        return status;
    }
    ConvertJob job;
    if ((status = ReadConvertJob(args, &job)) != ExitOk) return status;
    std::string error;
    if ((status = CheckOutputTarget(job.output, job.input, &error)) != ExitOk) {
        ReportFileError(job.output, error);
        return status;
    }
    FrameSource source;
    if ((status = OpenConvertInput(job, &source)) != ExitOk) return status;
    FrameSink sink;
    PlanFrameSink(job.output, job.input, job.spec, &sink);
    // The source is open by now, so refusing the names has to close it before returning.
    if (SinkNumbersFrames(sink) &&
        !CheckNumberedOutputs(job.output, job.input, job.range.first, job.range.last, &error)) {
        ReportFileError(job.output, error);
        CloseFrameSource(&source);
        return ExitUsage;
    }
    // Must come before ConvertFrames, which sizes its packed buffer from the even part and relies
    // on that not being empty.
    status = ReportFrameShape(job, source);
    if (status == ExitOk) status = ConvertFrames(job, &source, &sink);
    CloseFrameSource(&source);
    return status;
}

}  // namespace zelkimg
