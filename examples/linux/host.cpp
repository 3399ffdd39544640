// A C++ host of ZelkImageUtils on Linux: halves a bottom-up RGB image by
// bilinear interpolation into a top-down one, the images held in
// std::vector. Each 2x2 block of the source is one colour, so every
// destination pixel is that colour at every processor tier.
//
// Build with pkg-config (Makefile) or CMake (CMakeLists.txt) beside it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <ZelkImageUtils.h>

namespace {

struct Image {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;  // rows of 3 * width bytes, back to back

    Image(int32_t w, int32_t h) : width(w), height(h), pixels(3u * w * h) {}
    int32_t Step() const { return 3 * width; }
};

uint8_t BlockColour(int32_t blockX, int32_t blockY, int channel) {
    return static_cast<uint8_t>(blockX * 9 + blockY * 5 + channel * 80);
}

// The source is stored bottom-up: its top row is the last one in memory, so
// the library gets a pointer to that row and a negative step.
bool HalveBottomUp() {
    Image source(64, 48);
    for (int32_t y = 0; y < source.height; ++y) {
        uint8_t* row = &source.pixels[static_cast<size_t>(source.height - 1 - y) * source.Step()];
        for (int32_t x = 0; x < source.width; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = BlockColour(x / 2, y / 2, c);
    }
    Image half(source.width / 2, source.height / 2);
    const uint8_t* top = &source.pixels[static_cast<size_t>(source.height - 1) * source.Step()];
    if (!ResizeRGB24Linear(top, -source.Step(), source.width, source.height, half.pixels.data(),
                           half.Step(), half.width, half.height))
        return false;
    for (int32_t y = 0; y < half.height; ++y)
        for (int32_t x = 0; x < half.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (half.pixels[static_cast<size_t>(y) * half.Step() + 3 * x + c] !=
                    BlockColour(x, y, c))
                    return false;
    return true;
}

}  // namespace

int main() {
    const bool halved = HalveBottomUp();
    std::printf("ZelkImageUtils %d.%d.%d\n", GetMajorVersion(), GetMinorVersion(),
                GetBugfixVersion());
    std::printf("bilinear 64x48 bottom-up -> 32x24: %s\n", halved ? "ok" : "FAILED");
    return halved ? 0 : 1;
}
