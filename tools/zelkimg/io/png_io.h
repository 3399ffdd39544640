// PNG files read through libpng, always as 8-bit RGB in memory (the tool
// writes its own: png_writer.h).
#pragma once

#include <cstdio>
#include <string>

#include "core/decode_limits.h"
#include "core/image.h"

namespace zelkimg {

// Whether these first bytes of a file are the PNG signature.
int LooksLikePng(const uint8_t* start, size_t length);

// Reads any PNG whose 8-byte signature was already read from file: grey,
// palette, 16-bit and alpha images are converted to 8-bit RGB, and
// notes->conversion then says how ("" when the file was 8-bit RGB);
// notes->colour the colour information the output would lose
// (png_colour_notes.h), notes->orientation the Orientation of an eXIf
// chunk (0 without one). The declared size is checked against the limits
// before anything is allocated, and what the decode needs borrowed from
// their budget into *loan (held while the picture is); no chunk is
// buffered beyond a few megabytes, and rows are stored as they are decoded.
// A damaged file (a checksum that fails, image data that ends early) is an
// error, unless limits.lenient: then what could be read is kept and
// notes->damage says what was wrong.
// Returns 1, or 0 with *error set to the problem (without the file name).
int ReadPngStream(FILE* file, const DecodeLimits& limits, MemoryLoan* loan, RgbImage* image,
                  PictureNotes* notes, std::string* error);

}  // namespace zelkimg
