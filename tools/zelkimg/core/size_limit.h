// The memory limit every reader and command checks before it allocates: a
// declared picture size (a file's header, --size) beyond it is refused, so
// a few hostile bytes cannot make the tool commit gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

// 2^28 pixels, 805 MB of RGB: above any camera or video frame in use, far
// below what the library itself could take; --max-pixels sets another.
constexpr int64_t kDefaultMaxPixels = int64_t{1} << 28;

// Whether a picture of width x height may be allocated: within the
// library's own limits (ImageSizeFits) and at most maxPixels pixels.
// Returns 1, or 0 with *error saying which limit and how to raise it.
int CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels, std::string* error);

}  // namespace zelkimg
