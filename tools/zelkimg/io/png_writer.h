// PNG files written by the tool itself with zlib: 8-bit RGB, no colour
// chunks (viewers take the samples as sRGB) and no interlacing. The
// chunks are few and fixed, so the encoder is short; what it adds to
// zlib is the row filters (png_filters.h), chosen fast enough that
// compressing stays the cost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelkimg {

constexpr int kMaxPngLevel = 9;

// Writes 8-bit RGB rows of 3 * width bytes to an open stream at zlib level
// 0-9 (zlib's default strategy and window). Level 0 stores the rows
// unfiltered, since nothing is compressed; the others filter each row by
// the adaptive choice. Returns 1, or 0 with *error set.
int WritePngStream(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, int level,
                   std::string* error);

}  // namespace zelkimg
