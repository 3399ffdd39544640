// The size `resize` is asked for: exact pixels (640x480), one side with the
// other following the aspect ratio (640x, x480), percentages of the source
// (50%, 50%x25%, 50%x), or a box the picture must fit inside (--fit WxH).
#pragma once

#include <cstdint>
#include <string>

namespace zelkimg {

enum SideKind {
    SideOpen,     // follows the other side, keeping the aspect ratio
    SidePixels,
    SidePercent,  // amount / scale percent of the source side
};

struct SideSpec {
    SideKind kind;
    int64_t amount;
    int64_t scale;  // a power of ten for percentages with decimals, else 1
};

struct TargetSpec {
    SideSpec width;
    SideSpec height;
    int fit;         // 1: scale to the largest size inside width x height
    int shrinkOnly;  // 1: a picture that already fits the size keeps its own
};

// --size: "WxH", "Wx", "xH", "P%", where W and H are pixel counts or
// percentages ("50%", "12.5%"). Zero sides are refused.
int ParseTargetSize(const std::string& text, TargetSpec* out, std::string* error);
// --fit: "WxH" in pixels, both sides given.
int ParseFitBox(const std::string& text, TargetSpec* out, std::string* error);

// The size in pixels for a source of srcWidth x srcHeight: each side at
// least 1, rounded to the nearest pixel. With shrinkOnly, a size that
// would be no smaller than the source on either side is the source's.
void ResolveTarget(const TargetSpec& spec, int64_t srcWidth, int64_t srcHeight, int64_t* width,
                   int64_t* height);

}  // namespace zelkimg
