// JPEG files through libjpeg, always as 8-bit RGB in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/decode_limits.h"
#include "core/image.h"

namespace zelkimg {

// Whether these first bytes of a file start a JPEG stream.
int LooksLikeJpeg(const uint8_t* start, size_t length);

// Decodes the JPEG whose first prefixLength bytes were already read from
// file into prefix. Grey files become RGB; CMYK files are refused. The
// declared size is checked against the limits, and what decoding will hold
// (the picture, and every coefficient of a progressive file) borrowed from
// their budget into *loan (held while the picture is), before anything is
// allocated; rows are stored as they are decoded, and files whose scans
// would take the decoder many times over the picture are refused. Data
// that is missing or corrupt (libjpeg's warnings that it went on without
// it) fails the file, unless limits.lenient: then notes->damage says what
// was wrong. Returns 1, or 0 with *error set.
int ReadJpegStream(FILE* file, const uint8_t* prefix, size_t prefixLength,
                   const DecodeLimits& limits, MemoryLoan* loan, RgbImage* image,
                   PictureNotes* notes, std::string* error);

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
