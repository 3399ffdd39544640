// JPEG files through libjpeg, always as 8-bit RGB in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/image.h"

namespace zelkimg {

// Whether these first bytes of a file start a JPEG stream.
int LooksLikeJpeg(const uint8_t* start, size_t length);

// Decodes the JPEG whose first prefixLength bytes were already read from
// file into prefix. Grey files become RGB; CMYK files are refused. The
// declared size is checked against maxPixels before anything is allocated,
// and rows are stored as they are decoded. Returns 1, or 0 with *error set.
int ReadJpegStream(FILE* file, const uint8_t* prefix, size_t prefixLength, int64_t maxPixels,
                   RgbImage* image, PictureNotes* notes, std::string* error);

// How many chroma samples a JPEG keeps: all of them, every second column,
// or every second column of every second row.
enum JpegChroma {
    Chroma444,
    Chroma422,
    Chroma420,
};

// Writes 8-bit RGB rows of 3 * width bytes as a baseline JPEG of the given
// quality (1-100, libjpeg's scale) and chroma subsampling.
int WriteJpegStream(FILE* file, const uint8_t* pixels, int32_t width, int32_t height, int quality,
                    JpegChroma chroma, std::string* error);

}  // namespace zelkimg
