// What a PNG's colour chunks say that the output will not: the tool writes
// the samples as stored and no colour chunk, which viewers take as sRGB.
#pragma once

#include <png.h>

#include <string>

namespace zelkimg {

// The colour information that describes something other than sRGB, for a
// note ("" when there is none): an ICC profile (iCCP), a gamma other than
// sRGB's 1/2.2 (gAMA), primaries or a white point other than sRGB's
// (cHRM). An sRGB chunk, and gAMA and cHRM values that restate sRGB, lose
// nothing.
std::string DescribePngColour(png_structp png, png_infop info);

}  // namespace zelkimg
