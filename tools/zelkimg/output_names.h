// File names of frame sequences: OUT "dir/clip.png" gives "dir/clip_0007.png"
// for frame 7.
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

std::string NumberedOutputName(const std::string& output, int64_t frame);
// The extension of a file name in lower case, without the dot ("" if none).
std::string ExtensionOf(const std::string& path);

}  // namespace zelkimg
