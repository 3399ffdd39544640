// Pictures turned as their EXIF Orientation says, before anything else is
// done to them. The eight values are the four rotations, each with and
// without a mirror: the stored row 0 and column 0 are shown at
//   1 top, left      2 top, right      3 bottom, right   4 bottom, left
//   5 left, top      6 right, top      7 right, bottom   8 left, bottom
// (5 to 8 swap width and height; 6 is a quarter turn clockwise, 8 one
// anticlockwise).
#pragma once

#include <cstdint>
#include <string>

#include "core/image.h"
#include "core/memory_budget.h"

namespace zelkimg {

// Whether the orientation changes anything (2 to 8).
int OrientationTurns(int orientation);
// The size the picture is shown at.
void OrientedSize(int orientation, int32_t width, int32_t height, int32_t* shownWidth,
                  int32_t* shownHeight);
// "rotated 90 degrees clockwise", "mirrored left to right", ...
std::string OrientationText(int orientation);

// Replaces *image by the picture as shown. The turned picture is made
// beside the stored one, so a loan that holds the picture's memory (its
// decode's) is raised to two pictures while both exist, and lowered again
// after. Returns 1, or 0 with *error set (the two pictures over the whole
// budget, or out of memory), *image unchanged.
int ApplyOrientation(int orientation, MemoryLoan* loan, RgbImage* image, std::string* error);

}  // namespace zelkimg
