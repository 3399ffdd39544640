// Writes pictures to their final file through the atomic writer, or to
// standard output for "-".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/jpeg_io.h"

namespace zelkimg {

enum OutputFormat {
    OutputPng,   // RGB PNG
    OutputJpeg,  // RGB JPEG
    OutputRgb,   // raw packed R,G,B
    OutputBgr,   // raw packed B,G,R
};

struct OutputSpec {
    OutputFormat format;
    int quality;             // JPEG only
    JpegChroma subsampling;  // JPEG only
    int pngLevel;            // PNG only: zlib level 0-9
    unsigned newFileMode;    // permissions of a file that did not exist (NewFileMode)
};

// What a write returns: done, failed with *error set, or stopped because
// the reader of standard output went away (which is not reported).
enum WriteResult {
    WriteDone = 1,
    WriteFailed = 0,
    WriteReaderGone = -1,
};

// Pixels are in the byte order of the format (R,G,B for PNG and JPEG).
int WriteImageStream(FILE* stream, const OutputSpec& spec, const uint8_t* pixels, int32_t width,
                     int32_t height, std::string* error);
// Writes one picture to path, or to standard output for "-". Returns a WriteResult.
int WriteImageFile(const std::string& path, const OutputSpec& spec, const uint8_t* pixels,
                   int32_t width, int32_t height, std::string* error);
// Whether standard output is a terminal, where picture bytes are no use.
int StdoutIsTerminal();
// After a failed write to standard output: WriteReaderGone when it is a
// pipe or socket whose reader has closed it, else WriteFailed.
int StdoutFailure();

}  // namespace zelkimg
