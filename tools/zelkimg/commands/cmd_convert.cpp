// zelkimg convert: YUV 4:2:0 frames (y4m or raw I420) to RGB PNG, JPEG or
// raw packed pixels.
#include <cstdio>
#include <vector>

#include "commands/cli_args.h"
#include "commands/commands.h"
#include "commands/convert_options.h"
#include "core/image.h"
#include "core/report.h"
#include "io/atomic_output.h"
#include "io/frame_source.h"
#include "jobs/color_range.h"
#include "jobs/convert_job.h"
#include "jobs/frame_convert.h"
#include "jobs/frame_sink.h"
#include "jobs/output_names.h"
#include "jobs/progress.h"
#include "jobs/worker_pool.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg convert IN.y4m OUT [--frames A-B] [--matrix M] [--range R] ...\n"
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
    "  --matrix M        library (the default), bt601 or bt709: see below\n"
    "  --range R         full or limited, the range of the input samples. Default:\n"
    "                    the y4m XCOLORRANGE tag (FULL or LIMITED); without one,\n"
    "                    with a note, full for --matrix library and limited for\n"
    "                    bt601 and bt709.\n"
    "  --quality Q       JPEG quality, 1 to 100 (default 90)\n"
    "  --subsampling S   JPEG chroma: 444, 422 or 420; default 444 at --quality 90\n"
    "                    and above, 420 below\n"
    "  --png-level L     PNG zlib level, 0 (stored) to 9 (smallest); default 6.\n"
    "                    Each row takes the filter whose bytes, read as signed,\n"
    "                    sum smallest (libpng's adaptive rule); level 0 none\n"
    "  --force           write picture bytes to standard output even when it is\n"
    "                    a terminal\n"
    "  --max-pixels N    refuse frames of more than N pixels (default 268435456)\n"
    "  --threads N       frames converted and encoded at once (default: the\n"
    "                    number of cores); the output bytes do not depend on it\n"
    "  -q, --quiet       errors only, no progress\n"
    "  --version         the version of zelkimg and the library\n"
    "\n"
    "--matrix library is the library's conversion (fixed): with u = U - 128 and\n"
    "v = V - 128,\n"
    "  R = Y + 1.140 v    G = Y - 0.394 u - 0.581 v    B = Y + 2.032 u\n"
    "in integers with 16 fraction bits (74711 v, 25821 u, 38076 v, 133169 u):\n"
    "all three rounded down for bgr, R and B rounded to nearest and G down for\n"
    "rgb, png and jpeg, then clamped to 0-255. Processors with SSE2 and later\n"
    "use 13-bit factors and can differ by one in a channel. These are the\n"
    "BT.601 factors of analogue YUV, not the YCbCr matrix video is made with:\n"
    "greys match other tools, saturated colours do not (reds and greens\n"
    "weaker, blues stronger). Limited range (Y 16-235, U and V 16-240) is first\n"
    "spread to full scale by table: Y' = (Y - 16) * 255 / 219 and C' = 128 +\n"
    "(C - 128) * 255 / 224, rounded to nearest (halves away from the midpoint),\n"
    "clamped to 0-255.\n"
    "\n"
    "--matrix bt601 and bt709 are NOT the library's conversion: zelkimg computes\n"
    "them itself, for video made with those matrices (bt601: most SD video and\n"
    "JPEG-style YCbCr; bt709: HD video). With Kr, Kb = 0.299, 0.114 (BT.601) or\n"
    "0.2126, 0.0722 (BT.709), Kg = 1 - Kr - Kb, and u, v = U - 128, V - 128:\n"
    "  R = Y + 2 (1 - Kr) v          B = Y + 2 (1 - Kb) u\n"
    "  G = Y - (2 Kb (1 - Kb) u + 2 Kr (1 - Kr) v) / Kg\n"
    "(BT.601: 1.402 v; 0.344136 u, 0.714136 v; 1.772 u), limited range taking\n"
    "Y to (Y - 16) * 255 / 219 and u, v to (C - 128) * 255 / 224 in the same\n"
    "formula. Each channel is the exact value, in integer arithmetic, rounded\n"
    "to nearest (halves up) and clamped to 0-255. With either conversion each\n"
    "chroma sample covers its 2x2 block of pixels.\n"
    "\n"
    "Where the frames go:\n"
    "  OUT with %d or %04d   one file per frame, numbered as the frames are:\n"
    "                        f_%04d.png gives f_0000.png, f_0001.png, ...\n"
    "  -                     standard output, all frames back to back (not a\n"
    "                        terminal, unless --force)\n"
    "  OUT.rgb, OUT.bgr      one file of all frames back to back\n"
    "  OUT.png, OUT.jpg      OUT itself when one frame is converted (a clip of\n"
    "                        one frame, or --frames selecting one); with more,\n"
    "                        clip.png gives clip_0000.png, ...\n"
    "An odd frame size loses its last column or row (the library converts the\n"
    "even part), and a note says so. Each file appears only once it is\n"
    "complete; no frame is written when one of the names is the input. On a\n"
    "terminal, standard error shows the progress (frames done, rate, time\n"
    "left); messages go there too.\n"
    "Exit status: 0 done, 1 the job failed, 2 usage error (also: picture bytes\n"
    "refused for a terminal).\n";

// Notes about what the output will not show, said once per run.
int ReportFrameShape(const ConvertJob& job, const FrameSource& source) {
    const I420Layout& layout = source.layout;
    const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height);
    if (layout.width < 2 || layout.height < 2) {
        ReportFileError(job.input, "frame size " + size + " holds no 2x2 block to convert");
        return ExitFailed;
    }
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

std::string WrittenText(const ConvertJob& job, const FrameSink& sink, int64_t nextFrame) {
    if (nextFrame <= job.range.first) return "; no frame was written";
    if (!SinkKeepsEarlierFrames(sink)) return "; " + sink.output + " was not written";
    return "; frames " + std::to_string(job.range.first) + "-" + std::to_string(nextFrame - 1) +
           " were written";
}

// The frame memory of all slots together, at most (one slot always).
constexpr int64_t kPipelineBudget = int64_t{1} << 30;

// One frame on its way through: read on the main thread, converted (and,
// for files of their own, written) by a worker, collected in frame order.
struct FrameSlot {
    PixelBuffer frame;  // uninitialised: committed only as a frame arrives
    PixelBuffer packed;
    int64_t number;
    bool single;  // the clip's only frame
    int status;
    int done;
    bool busy;
};

// Writes a converted frame; returns ExitOk or the error reported (a closed
// standard output is not reported, and ends the job with ExitFailed).
int WriteFrame(FrameSink* sink, const I420Layout& layout, FrameSlot* slot) {
    std::string name;
    std::string error;
    int refusal = ExitFailed;
    const int written = WriteSinkFrame(sink, slot->number, slot->single, slot->packed.get(),
                                       layout.width & ~1, layout.height & ~1, &name, &refusal,
                                       &error);
    if (written == WriteFailed) ReportFileError(name, error);
    if (written != WriteDone) return written == WriteFailed ? refusal : ExitFailed;
    return ExitOk;
}

// The worker's part: range, conversion and, when every frame has a file of
// its own, encoding and writing. Frames for one stream are written when
// they are collected, in order.
int ProcessFrame(const ConvertJob& job, FrameSink* sink, const I420Layout& layout,
                 const FrameColour& colour, FrameSlot* slot) {
    if (ConvertFrameColour(layout, slot->frame.get(), colour, job.spec.format, slot->packed.get()) !=
        1) {
        ReportError("the library failed to convert frame " + std::to_string(slot->number) + " of " +
                    job.input);
        return ExitFailed;
    }
    return sink->kind == SinkFilePerFrame ? WriteFrame(sink, layout, slot) : ExitOk;
}

std::string NothingInRangeText(const ConvertJob& job, int64_t frameCount) {
    if (frameCount == 0) return "holds no frames";
    return "has only " + std::to_string(frameCount) + " frames, none in the range " +
           std::to_string(job.range.first) + "-" +
           (job.range.last >= 0 ? std::to_string(job.range.last) : "");
}

// Reads past the frames before the range; returns ExitOk or the error reported.
int SkipToRange(const ConvertJob& job, FrameSource* source, uint8_t* frame) {
    std::string error;
    while (source->nextFrame < job.range.first) {
        const int got = ReadNextFrame(source, frame, &error);
        if (got == 1) continue;
        ReportFileError(job.input, got == 0 ? NothingInRangeText(job, source->nextFrame) : error);
        return ExitFailed;
    }
    return ExitOk;
}

int64_t FramesExpected(const ConvertJob& job, const FrameSource& source) {
    if (job.range.last >= 0) return job.range.last - job.range.first + 1;
    return EstimateFramesLeft(source);
}

// Waits for the frame in the slot and takes its result; frames are
// collected in the order they were read.
int CollectFrame(WorkerPool* pool, FrameSink* sink, const I420Layout& layout, FrameSlot* slot,
                 Progress* progress, int status) {
    if (!slot->busy) return ExitOk;
    WaitTask(pool, &slot->done);
    slot->busy = false;
    int frameStatus = slot->status;
    // After a failure the stream gets nothing more, so that it ends at the
    // last frame that was in order.
    if (frameStatus == ExitOk && sink->kind != SinkFilePerFrame) {
        frameStatus = status == ExitOk ? WriteFrame(sink, layout, slot) : status;
    }
    ProgressStep(progress);
    return frameStatus;
}

// Reading stays on this thread, since a stream can only be read in order;
// each frame read is converted and written by a worker while the next ones
// are read. With threads 1 every step runs here, one frame at a time.
int ConvertFrames(const ConvertJob& job, FrameSource* source, FrameSink* sink,
                  const FrameColour& colour) {
    std::string error;
    const I420Layout layout = source->layout;
    const int64_t packedBytes = int64_t{3} * (layout.width & ~1) * (layout.height & ~1);
    // Each worker needs a slot, plus one being read and one waiting to be
    // collected; huge frames get fewer workers rather than gigabytes.
    const int64_t affordable = kPipelineBudget / (layout.frameBytes + packedBytes);
    const int threads = int(affordable - 2 < job.threads ? affordable - 2 : job.threads);
    const int slotCount = threads > 1 ? threads + 2 : 1;
    std::vector<FrameSlot> slots(slotCount);
    for (FrameSlot& slot : slots) {
        slot.busy = false;
        if (!AllocatePixels(&slot.frame, layout.frameBytes, &error) ||
            !AllocatePixels(&slot.packed, packedBytes, &error)) {
            ReportError(error);
            return ExitFailed;
        }
    }
    int status = SkipToRange(job, source, slots[0].frame.get());
    if (status != ExitOk) return status;
    Progress progress;
    ProgressStart(&progress, "converting", FramesExpected(job, *source));
    WorkerPool pool;
    StartWorkers(&pool, slotCount > 1 ? threads : 1);
    int64_t submitted = 0;
    while (status == ExitOk && (job.range.last < 0 || source->nextFrame <= job.range.last)) {
        FrameSlot* slot = &slots[submitted % slotCount];
        status = CollectFrame(&pool, sink, layout, slot, &progress, status);
        if (status != ExitOk) break;
        const int64_t number = source->nextFrame;
        const int got = ReadNextFrame(source, slot->frame.get(), &error);
        if (got == 0 && number == job.range.first) {
            ReportFileError(job.input, NothingInRangeText(job, number));
            status = ExitFailed;
        } else if (got == 0 && job.range.last >= 0) {
            ReportFileError(job.input, "ends after frame " + std::to_string(number - 1) +
                                           ", inside the range " + std::to_string(job.range.first) +
                                           "-" + std::to_string(job.range.last) +
                                           WrittenText(job, *sink, number));
            status = ExitFailed;
        } else if (got == 0) {
            break;
        } else if (got < 0) {
            ReportFileError(job.input, error + WrittenText(job, *sink, number));
            status = ExitFailed;
        } else {
            // One frame converted in all writes OUT itself: a range of one
            // frame, or an open range (none given: from 0) that the clip
            // ends right after.
            slot->single = sink->kind == SinkFilePerFrame && number == job.range.first &&
                           (number == job.range.last ||
                            (job.range.last < 0 && SourceAtEnd(source)));
            slot->number = number;
            slot->busy = true;
            SubmitTask(&pool, [&job, sink, layout, &colour, slot] {
                slot->status = ProcessFrame(job, sink, layout, colour, slot);
            }, &slot->done);
            ++submitted;
        }
    }
    // The frames still on their way finish, whatever happened meanwhile.
    for (int64_t i = 0; i < slotCount; ++i) {
        FrameSlot* slot = &slots[(submitted + i) % slotCount];
        const int frameStatus = CollectFrame(&pool, sink, layout, slot, &progress, status);
        if (status == ExitOk) status = frameStatus;
    }
    StopWorkers(&pool);
    ProgressFinish(&progress);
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
    RemoveStaleTemporaries(job.output);
    FrameSource source;
    if ((status = OpenConvertInput(job, &source)) != ExitOk) return status;
    FrameSink sink;
    PlanFrameSink(job.output, job.input, job.spec, &sink);
    if (SinkNumbersFrames(sink) &&
        !CheckNumberedOutputs(job.output, job.input, job.range.first, job.range.last, &error)) {
        ReportFileError(job.output, error);
        CloseFrameSource(&source);
        return ExitUsage;
    }
    status = ReportFrameShape(job, source);
    if (status == ExitOk) {
        FrameColour colour;
        PlanFrameColour(job.matrix, ChooseSampleRange(job, source), &colour);
        status = ConvertFrames(job, &source, &sink, colour);
    }
    CloseFrameSource(&source);
    return status;
}

}  // namespace zelkimg
