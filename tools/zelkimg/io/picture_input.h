// Pictures read for resizing: PNG or JPEG, told apart by their first bytes
// (not by the name), from a file or from standard input ("-").
#pragma once

#include <cstdint>
#include <string>

#include "core/decode_limits.h"
#include "core/image.h"

namespace zelkimg {

// What decoding holds is borrowed from limits.memory into *loan, to be
// given back once the picture is freed. Returns 1, or 0 with *error set to
// the problem (without the file name).
int ReadPictureFile(const std::string& path, const DecodeLimits& limits, MemoryLoan* loan,
                    RgbImage* image, PictureNotes* notes, std::string* error);

}  // namespace zelkimg
