// Where converted frames go, decided once from the output name:
// - "-": every frame to standard output, back to back;
// - a name with a frame pattern (f_%04d.png): one file per frame;
// - raw RGB or BGR to any other name: one file of all frames back to back,
//   which appears once the last frame is in;
// - PNG or JPEG to any other name: the name itself for a clip of one
//   frame, else one numbered file per frame (clip_0000.png, ...).
#pragma once

#include <cstdint>
#include <string>

#include "io/atomic_output.h"
#include "io/image_output.h"

namespace zelkimg {

enum FrameSinkKind {
    SinkStdout,
    SinkOneFile,
    SinkFilePerFrame,
};

struct FrameSink {
    FrameSinkKind kind;
    std::string output;
    std::string input;
    OutputSpec spec;
    PendingOutput pending;  // SinkOneFile, once its first frame is written
    int pendingOpen;
};

void PlanFrameSink(const std::string& output, const std::string& input, const OutputSpec& spec,
                   FrameSink* sink);
// Whether the frames go to numbered names that must be checked first.
int SinkNumbersFrames(const FrameSink& sink);
// Writes frame `number`; `single` says it is the clip's only frame. Sets
// *name to where it went (for messages). Returns a WriteResult; a refused
// name reports ExitUsage through *refusal (else ExitFailed).
int WriteSinkFrame(FrameSink* sink, int64_t number, bool single, const uint8_t* pixels,
                   int32_t width, int32_t height, std::string* name, int* refusal,
                   std::string* error);
// Ends the job: a one-file output is committed when ok, else discarded.
// Returns 1, or 0 with *error set when the commit failed.
int FinishFrameSink(FrameSink* sink, bool ok, std::string* error);
// Whether frames written before a failure stay (standard output, files
// per frame) or are discarded with the one file.
int SinkKeepsEarlierFrames(const FrameSink& sink);

}  // namespace zelkimg
