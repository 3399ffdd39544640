// Pictures read for resizing: PNG or JPEG, told apart by their first bytes
// (not by the name), from a file or from standard input ("-").
#pragma once

#include <cstdint>
#include <string>

#include "core/image.h"

namespace zelkimg {

// Returns 1, or 0 with *error set to the problem (without the file name).
int ReadPictureFile(const std::string& path, int64_t maxPixels, RgbImage* image,
                    PictureNotes* notes, std::string* error);

}  // namespace zelkimg
