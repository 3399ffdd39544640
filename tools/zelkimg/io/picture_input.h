// Pictures read for resizing: PNG or JPEG, told apart by their first bytes
// (not by the name), from a file or from standard input ("-").
#pragma once

#include <cstdint>
#include <string>

#include "core/image.h"

namespace zelkimg {

// What reading a picture as 8-bit RGB left out or changed, for notes.
struct PictureNotes {
    std::string conversion;  // e.g. "palette expanded to RGB, alpha channel dropped"
    std::string colour;      // colour information not carried over, e.g. "gAMA, iCCP"
};

// Returns 1, or 0 with *error set to the problem (without the file name).
int ReadPictureFile(const std::string& path, int64_t maxPixels, RgbImage* image,
                    PictureNotes* notes, std::string* error);

}  // namespace zelkimg
