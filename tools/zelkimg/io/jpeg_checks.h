// What the JPEG reader weighs as it decodes, from libjpeg's public fields:
// the memory a file's decoder will hold, the work its scans cost, and the
// signs that pixels are missing or wrong.
#pragma once

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

namespace zelkimg {

// Whether the decoder keeps every coefficient of the file until its last
// scan is in: progressive files, and files whose components come in scans
// of their own. Known once the header is read.
int KeepsAllCoefficients(j_decompress_ptr cinfo);

// The memory the decoder holds besides the picture it fills: the
// coefficients when it keeps them all (64 of 2 bytes a block), and a few
// rows of samples for each component.
int64_t DecoderBytes(j_decompress_ptr cinfo);

// The blocks of the picture's components, and those the current scan
// passes over (each scan is a pass over its components' blocks, whatever
// the few bytes it has).
int64_t PictureBlocks(j_decompress_ptr cinfo);
int64_t ScanBlocks(j_decompress_ptr cinfo);

// Warnings libjpeg gives when it goes on without data it needed: the rest
// of a segment or of the file missing, corrupt entropy-coded data, lost
// restart markers, an inconsistent progression.
int WarningMeansLostData(int code);

}  // namespace zelkimg
