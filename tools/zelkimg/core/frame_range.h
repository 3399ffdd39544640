// A range of frames, numbered from 0 in the order the input holds them.
#pragma once

#include <cstdint>

namespace zelkimg {

struct FrameRange {
    int64_t first;
    int64_t last;  // -1: up to the last frame
};

}  // namespace zelkimg
