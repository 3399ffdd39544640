// zelkimg convert: YUV 4:2:0 frames (y4m or raw I420) to RGB PNG or raw
// packed pixels, one file per frame.
#include <cstdio>
#include <vector>

#include "atomic_output.h"
#include "cli_args.h"
#include "color_range.h"
#include "commands.h"
#include "convert_job.h"
#include "frame_convert.h"
#include "frame_source.h"
#include "image.h"
#include "output_names.h"
#include "progress.h"
#include "report.h"
#include "worker_pool.h"

namespace zelkimg {

namespace {

const char kHelp[] =
    "usage: zelkimg convert IN.y4m OUT.png [--frames A-B] [--format png|rgb|bgr] [OPTIONS]\n"
    "       zelkimg convert IN.yuv OUT.png --size WxH [--frames A-B] [--format ...]\n"
    "\n"
    "Converts planar YUV 4:2:0 frames to packed RGB with ZelkImageUtils.\n"
    "IN is a YUV4MPEG2 stream (chroma tag 420, 420jpeg, 420mpeg2, 420paldv or\n"
    "none) or, with --size, raw I420 frames stored back to back.\n"
    "\n"
    "  --size WxH     frame size of raw I420 input\n"
    "  --frames A-B   convert frames A to B, numbered from 0 (also A- and A)\n"
    "  --format FMT   png: RGB PNG (the default); rgb or bgr: raw packed bytes,\n"
    "                 3 a pixel, rows back to back. OUT ending in .rgb or .bgr\n"
    "                 picks that format by itself.\n"
    "  --range R      full or limited, the range of the input samples. Limited\n"
    "                 (video levels: Y 16-235, U and V 16-240) is first spread to\n"
    "                 full scale by table: Y' = (Y - 16) * 255 / 219 and\n"
    "                 C' = 128 + (C - 128) * 255 / 224, rounded to nearest\n"
    "                 (halves away from the midpoint) and clamped to 0-255. Full\n"
    "                 passes the samples unchanged. Default: the y4m XCOLORRANGE\n"
    "                 tag (FULL or LIMITED); without one, full, with a note.\n"
    "  --threads N    frames converted and written at once (default: the number\n"
    "                 of cores); the output bytes do not depend on it\n"
    "  -q, --quiet    errors only\n"
    "  --version      the version of zelkimg and the library\n"
    "\n"
    "The library's conversion (fixed): with u = U - 128 and v = V - 128,\n"
    "  R = Y + 1.140 v    G = Y - 0.394 u - 0.581 v    B = Y + 2.032 u\n"
    "in integers with 16 fraction bits (74711 v, 25821 u, 38076 v, 133169 u):\n"
    "all three rounded down for bgr, R and B rounded to nearest and G down for\n"
    "rgb and png, then clamped to 0-255. Processors with SSE2 and later use\n"
    "13-bit factors and can differ by one in a channel. These are the BT.601\n"
    "factors of analogue YUV; BT.601 YCbCr uses 1.402, 0.344, 0.714 and 1.772,\n"
    "so beside tools that apply it greys match but saturated colours differ\n"
    "(reds and greens weaker, blues stronger).\n"
    "\n"
    "A clip of one frame is written to OUT. With more frames, or with --frames,\n"
    "frame N goes to a numbered file: OUT clip.png gives clip_0000.png,\n"
    "clip_0001.png, ... An odd frame size loses its last column or row (the\n"
    "library converts the even part), and a note says so. Each file appears\n"
    "only once it is complete. A progress bar shows on a terminal.\n"
    "Exit status: 0 done, 1 the job failed, 2 usage error.\n";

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

std::string WrittenText(const ConvertJob& job, int64_t nextFrame) {
    if (nextFrame <= job.range.first) return "; no frame was written";
    return "; frames " + std::to_string(job.range.first) + "-" + std::to_string(nextFrame - 1) +
           " were written";
}

// One frame on its way through: read on the main thread, converted and
// written by a worker, collected again in frame order.
struct FrameSlot {
    std::vector<uint8_t> frame;
    std::vector<uint8_t> packed;
    int64_t number;
    std::string name;
    int status;
    int done;
    bool busy;
};

// Converts and writes one frame; returns ExitOk or the error reported.
int WriteFrame(const ConvertJob& job, const I420Layout& layout, ColorRange range,
               FrameSlot* slot) {
    std::string error;
    int status = CheckOutputTarget(slot->name, job.input, &error);
    if (status != ExitOk) {
        ReportFileError(slot->name, error);
        return status;
    }
    if (range == RangeLimited) ExpandLimitedRange(layout, slot->frame.data());
    if (ConvertFrameEvenPart(layout, slot->frame.data(), job.format, slot->packed.data()) != 1) {
        ReportError("the library failed to convert frame " + std::to_string(slot->number) + " of " +
                    job.input);
        return ExitFailed;
    }
    if (!WriteImageFile(slot->name, job.format, slot->packed.data(), layout.width & ~1,
                        layout.height & ~1, &error)) {
        ReportFileError(slot->name, error);
        return ExitFailed;
    }
    return ExitOk;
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
int CollectFrame(WorkerPool* pool, FrameSlot* slot, Progress* progress) {
    if (!slot->busy) return ExitOk;
    WaitTask(pool, &slot->done);
    slot->busy = false;
    ProgressStep(progress);
    return slot->status;
}

// Reading stays on this thread, since a stream can only be read in order;
// each frame read is converted and written by a worker while the next ones
// are read. With threads 1 every step runs here, one frame at a time.
int ConvertFrames(const ConvertJob& job, FrameSource* source, ColorRange range) {
    const int slotCount = job.threads > 1 ? job.threads + 2 : 1;
    std::vector<FrameSlot> slots(slotCount);
    std::string error;
    const int64_t packedBytes =
        int64_t{3} * (source->layout.width & ~1) * (source->layout.height & ~1);
    for (FrameSlot& slot : slots) {
        slot.busy = false;
        if (!ResizeBuffer(&slot.frame, source->layout.frameBytes, &error) ||
            !ResizeBuffer(&slot.packed, packedBytes, &error)) {
            ReportError(error);
            return ExitFailed;
        }
    }
    int status = SkipToRange(job, source, slots[0].frame.data());
    if (status != ExitOk) return status;
    Progress progress;
    ProgressStart(&progress, "converting", FramesExpected(job, *source));
    WorkerPool pool;
    StartWorkers(&pool, job.threads);
    int64_t submitted = 0;
    while (status == ExitOk && (job.range.last < 0 || source->nextFrame <= job.range.last)) {
        FrameSlot* slot = &slots[submitted % slotCount];
        status = CollectFrame(&pool, slot, &progress);
        if (status != ExitOk) break;
        const int64_t number = source->nextFrame;
        const int got = ReadNextFrame(source, slot->frame.data(), &error);
        if (got == 0 && number == job.range.first) {
            ReportFileError(job.input, NothingInRangeText(job, number));
            status = ExitFailed;
        } else if (got == 0 && job.range.last >= 0) {
            ReportFileError(job.input, "ends after frame " + std::to_string(number - 1) +
                                           ", inside the range " + std::to_string(job.range.first) +
                                           "-" + std::to_string(job.range.last) +
                                           WrittenText(job, number));
            status = ExitFailed;
        } else if (got == 0) {
            break;
        } else if (got < 0) {
            ReportFileError(job.input, error + WrittenText(job, number));
            status = ExitFailed;
        } else {
            const bool single = !job.rangeGiven && number == 0 && SourceAtEnd(source);
            slot->name = single ? job.output : NumberedOutputName(job.output, number);
            slot->number = number;
            slot->busy = true;
            const I420Layout layout = source->layout;
            SubmitTask(&pool, [&job, layout, range, slot] {
                slot->status = WriteFrame(job, layout, range, slot);
            }, &slot->done);
            ++submitted;
        }
    }
    // The frames still on their way finish, whatever happened meanwhile.
    for (int64_t i = 0; i < slotCount; ++i) {
        const int frameStatus = CollectFrame(&pool, &slots[(submitted + i) % slotCount], &progress);
        if (status == ExitOk) status = frameStatus;
    }
    StopWorkers(&pool);
    ProgressFinish(&progress);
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
    FrameSource source;
    if ((status = OpenConvertInput(job, &source)) != ExitOk) return status;
    status = ReportFrameShape(job, source);
    if (status == ExitOk) status = ConvertFrames(job, &source, ChooseSampleRange(job, source));
    CloseFrameSource(&source);
    return status;
}

}  // namespace zelkimg
