/*
 * Writes one picture as PNG or raw bytes to a pending output, which is committed only if the
 * writer succeeded and discarded otherwise.
 */
#include "image_output.h"

#include "atomic_output.h"
#include "png_io.h"
#include "raw_io.h"

namespace zelkimg {

int WriteImageFile(const std::string& path, OutputFormat format, const uint8_t* pixels,
                   int32_t width, int32_t height, std::string* error) {
    PendingOutput output;
    if (!BeginOutput(path, &output, error)) return 0;
    // Both raw formats share one branch, since the pixels already arrive in the byte order wanted.
    const int written = format == OutputPng
                            ? WritePngStream(output.stream, pixels, width, height, error)
                            : WriteRawStream(output.stream, pixels, width, height, error);
    if (!written) {
        DiscardOutput(&output);
        return 0;
    }
    return CommitOutput(&output, error);
}

}  // namespace zelkimg
