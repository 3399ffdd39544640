/*
 * Picks the encoder for the requested format and decides where its bytes go. Both destinations
 * share WriteImageStream; a named file is wrapped in begin, write, then commit or discard, while
 * standard output has nothing to roll back.
 */
#include "io/image_output.h"

#include <cerrno>

#include "core/report.h"
#include "io/atomic_output.h"
#include "io/input_stream.h"
#include "io/jpeg_io.h"
#include "io/png_writer.h"
#include "io/raw_io.h"

namespace zelkimg {

int WriteImageStream(FILE* stream, const OutputSpec& spec, const uint8_t* pixels, int32_t width,
                     int32_t height, std::string* error) {
    switch (spec.format) {
    case OutputPng: return WritePngStream(stream, pixels, width, height, spec.pngLevel, error);
    case OutputJpeg:
        return WriteJpegStream(stream, pixels, width, height, spec.quality, spec.subsampling, error);
    case OutputRgb:
    // No channels are swapped here: the caller's pixels already have the order the format names.
    case OutputBgr: return WriteRawStream(stream, pixels, width, height, error);
    }
    return 0;
}

int WriteImageFile(const std::string& path, const OutputSpec& spec, const uint8_t* pixels,
                   int32_t width, int32_t height, std::string* error) {
    if (IsStdioName(path)) {
        // Flushing brings out write errors still hidden in the stdio buffer before success is
        // reported.
        if (WriteImageStream(stdout, spec, pixels, width, height, error) &&
            std::fflush(stdout) == 0) {
            return WriteDone;
        }
        // The encoder's own message is kept; a failed flush leaves none, so errno supplies it.
        if (error->empty()) *error = "write failed: " + SystemError(errno);
        return StdoutFailure();
    }
    PendingOutput output;
    if (!BeginOutput(path, spec.newFileMode, &output, error)) return WriteFailed;
    if (!WriteImageStream(output.stream, spec, pixels, width, height, error)) {
        DiscardOutput(&output);
        return WriteFailed;
    }
    return CommitOutput(&output, error) ? WriteDone : WriteFailed;
}

}  // namespace zelkimg
