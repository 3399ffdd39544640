// PNG files through libpng, always as 8-bit RGB in memory.
#pragma once

#include <cstdio>
#include <string>

#include "image.h"

namespace zelkimg {

// Reads any PNG: grey, palette, 16-bit and alpha images are converted to
// 8-bit RGB, and *conversion then says how ("" when the file was 8-bit RGB).
// Returns 1, or 0 with *error set to the problem (without the file name).
int ReadPngFile(const std::string& path, RgbImage* image, std::string* conversion,
                std::string* error);

// Writes 8-bit RGB rows of 3 * width bytes to an open stream.
int WritePngStream(FILE* stream, const uint8_t* pixels, int32_t width, int32_t height,
                   std::string* error);

}  // namespace zelkimg
