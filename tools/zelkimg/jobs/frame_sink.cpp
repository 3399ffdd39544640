/*
 * Sends converted frames to standard output, to one shared file or to a file each. PlanFrameSink
 * fixes the kind, WriteSinkFrame is called per frame, and FinishFrameSink ends the job. The
 * one-file kind carries state between those calls: pending holds the unfinished output and
 * pendingOpen says whether there is one, so the frames written to it are committed only by
 * FinishFrameSink.
 */
#include "jobs/frame_sink.h"

#include <cerrno>

#include "core/report.h"
#include "io/input_stream.h"
#include "jobs/output_names.h"

namespace zelkimg {

void PlanFrameSink(const std::string& output, const std::string& input, const OutputSpec& spec,
                   FrameSink* sink) {
    sink->output = output;
    sink->input = input;
    sink->spec = spec;
    sink->pendingOpen = 0;
    const bool raw = spec.format == OutputRgb || spec.format == OutputBgr;
    if (IsStdioName(output)) sink->kind = SinkStdout;
    else if (HasFramePattern(output) || !raw) sink->kind = SinkFilePerFrame;
    else sink->kind = SinkOneFile;
}

int SinkNumbersFrames(const FrameSink& sink) { return sink.kind == SinkFilePerFrame; }

int SinkKeepsEarlierFrames(const FrameSink& sink) { return sink.kind != SinkOneFile; }

int WriteSinkFrame(FrameSink* sink, int64_t number, bool single, const uint8_t* pixels,
                   int32_t width, int32_t height, std::string* name, int* refusal,
                   std::string* error) {
    *refusal = ExitFailed;
    if (sink->kind == SinkStdout) {
        *name = "standard output";
        return WriteImageFile("-", sink->spec, pixels, width, height, error);
    }
    if (sink->kind == SinkOneFile) {
        *name = sink->output;
        // Only the first frame checks the target and opens the output; later ones go to the same
        // stream.
        if (!sink->pendingOpen) {
            const int status = CheckOutputTarget(sink->output, sink->input, error);
            if (status != ExitOk) {
                *refusal = status;
                return WriteFailed;
            }
            if (!BeginOutput(sink->output, sink->spec.newFileMode, &sink->pending, error)) {
                return WriteFailed;
            }
            sink->pendingOpen = 1;
        }
        return WriteImageStream(sink->pending.stream, sink->spec, pixels, width, height, error)
                   ? WriteDone
                   : WriteFailed;
    }
    // For clip.png, a single frame goes to clip.png itself, while frame 0 of several goes to
    // clip_0000.png; a pattern is numbered either way.
    const bool numbered = HasFramePattern(sink->output) || !single;
    *name = numbered ? NumberedOutputName(sink->output, number) : sink->output;
    const int status = CheckOutputTarget(*name, sink->input, error);
    if (status != ExitOk) {
        *refusal = status;
        return WriteFailed;
    }
    return WriteImageFile(*name, sink->spec, pixels, width, height, error);
}

int FinishFrameSink(FrameSink* sink, bool ok, std::string* error) {
    // Nothing is pending for the other kinds, or when the one file was never opened, and that
    // counts as success.
    if (!sink->pendingOpen) return 1;
    sink->pendingOpen = 0;
    if (!ok) {
        DiscardOutput(&sink->pending);
        return 1;
    }
    return CommitOutput(&sink->pending, error);
}

}  // namespace zelkimg
