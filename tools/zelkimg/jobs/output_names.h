// File names of frame sequences. A name with a printf-style frame number
// ("dir/f_%04d.png", "%d.jpg"; "%%" is a percent sign) gives frame 7 as
// "dir/f_0007.png"; any other name has the number added before its
// extension: "dir/clip.png" gives "dir/clip_0007.png".
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

// Whether the name holds a '%', and so must be a frame pattern.
int HasFramePattern(const std::string& output);
// A pattern holds exactly one %d or %0Nd (N up to 9) in its file name
// part and no other '%' than "%%". Returns 1, or 0 with *error set.
int CheckFramePattern(const std::string& output, std::string* error);

std::string NumberedOutputName(const std::string& output, int64_t frame);
// The extension of a file name in lower case, without the dot ("" if none).
std::string ExtensionOf(const std::string& path);

// Before any frame is written: refuses, with *error set, when one of the
// numbered names of frames first..last (last -1: no end) is the input
// itself, under any name or link. input "-" stands for standard input.
int CheckNumberedOutputs(const std::string& output, const std::string& input, int64_t first,
                         int64_t last, std::string* error);

}  // namespace zelkimg
