/*
 * Opens a picture, picks the PNG or JPEG decoder from its first bytes, and closes the stream
 * whether decoding worked or not.
 */
#include "io/picture_input.h"

#include <cerrno>
#include <cstdio>

#include "core/report.h"
#include "io/input_stream.h"
#include "io/jpeg_io.h"
#include "io/png_io.h"

namespace zelkimg {

int ReadPictureFile(const std::string& path, const DecodeLimits& limits, MemoryLoan* loan,
                    RgbImage* image, PictureNotes* notes, std::string* error) {
    FILE* file = OpenInputStream(path, error);
    if (file == nullptr) return 0;
    uint8_t start[8];
    const size_t got = std::fread(start, 1, sizeof start, file);
    int ok = 0;
    if (got == 0 && std::ferror(file)) {
        *error = SystemError(errno);  // e.g. a directory
    } else if (got == 0) {
        *error = "not a PNG or JPEG file (the input is empty)";
    } else if (LooksLikePng(start, got)) {
        // A match means all 8 signature bytes were consumed, and ReadPngStream relies on that: it
        // tells libpng to start after them.
        notes->format = "PNG";
        ok = ReadPngStream(file, limits, loan, image, notes, error);
    } else if (LooksLikeJpeg(start, got)) {
        notes->format = "JPEG";
        // The bytes already read go along, since standard input may be a pipe that cannot rewind.
        ok = ReadJpegStream(file, start, got, limits, loan, image, notes, error);
    } else {
        *error = "not a PNG or JPEG file";
    }
    CloseInputStream(file);
    return ok;
}

}  // namespace zelkimg
