/*
 * Fits headerless I420 input to a given frame size, and writes packed three-byte pixels in a
 * single call.
 */
#include "io/raw_io.h"

#include <cerrno>

#include "core/report.h"

namespace zelkimg {

int UseRawLayout(FrameSource* source, int64_t width, int64_t height, std::string* error) {
    if (!MakeI420Layout(width, height, &source->layout, error)) return 0;
    const int64_t frameBytes = source->layout.frameBytes;
    // A negative fileBytes skips the check. At 640x480 a frame is 460800 bytes, so 921600 passes
    // as two frames and 921601 is refused.
    if (source->fileBytes >= 0 && (source->fileBytes == 0 || source->fileBytes % frameBytes != 0)) {
        *error = "wrong raw size: " + std::to_string(source->fileBytes) +
                 " bytes is not a whole number of " + std::to_string(width) + "x" +
                 std::to_string(height) + " I420 frames (" + std::to_string(frameBytes) +
                 " bytes each)";
        return 0;
    }
    return 1;
}

int WriteRawStream(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height,
                   std::string* error) {
    // size_t comes first so that the whole product is computed in it.
    const size_t bytes = size_t{3} * width * height;
    if (std::fwrite(pixels, 1, bytes, stream) != bytes) {
        *error = "write failed: " + SystemError(errno);
        return 0;
    }
    return 1;
}

}  // namespace zelkimg
