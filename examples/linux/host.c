/*
 * A C host of ZelkImageUtils on Linux: enlarges a small RGB image by
 * nearest neighbour and converts a YUV 4:2:0 frame to BGR, checking each
 * result pixel by pixel. Both results are the same at every processor tier.
 *
 * Build with pkg-config (Makefile) or CMake (CMakeLists.txt) beside it.
 */
#include <stdint.h>
#include <stdio.h>

#include <ZelkImageUtils.h>

/* 4x3 pixels to 8x6: each destination pixel is the source pixel (x/2, y/2). */
static int EnlargeTwice(void) {
    enum { kSrcW = 4, kSrcH = 3, kDstW = 8, kDstH = 6 };
    uint8_t src[kSrcH][kSrcW * 3];
    uint8_t dst[kDstH][kDstW * 3];
    int x, y, c;
    for (y = 0; y < kSrcH; ++y)
        for (x = 0; x < kSrcW * 3; ++x) src[y][x] = (uint8_t)(y * 40 + x * 3 + 1);
    if (!ResizeRGB24Nearest(&src[0][0], kSrcW * 3, kSrcW, kSrcH, &dst[0][0], kDstW * 3, kDstW,
                            kDstH))
        return 0;
    for (y = 0; y < kDstH; ++y)
        for (x = 0; x < kDstW; ++x)
            for (c = 0; c < 3; ++c)
                if (dst[y][x * 3 + c] != src[y / 2][(x / 2) * 3 + c]) return 0;
    return 1;
}

/* A 4x2 grey frame (U = V = 128): every B, G and R equals the pixel's Y. */
static int ConvertGrey(void) {
    const uint8_t y[2][4] = {{0, 60, 120, 180}, {200, 220, 240, 255}};
    const uint8_t u[2] = {128, 128};
    const uint8_t v[2] = {128, 128};
    const uint8_t* const planes[3] = {&y[0][0], u, v};
    const int32_t steps[3] = {4, 2, 2};
    uint8_t bgr[2][4 * 3];
    int row, x;
    if (!ConvertYUV420ToBGR(planes, steps, &bgr[0][0], 4 * 3, 4, 2)) return 0;
    for (row = 0; row < 2; ++row)
        for (x = 0; x < 4 * 3; ++x)
            if (bgr[row][x] != y[row][x / 3]) return 0;
    return 1;
}

int main(void) {
    int enlarged = EnlargeTwice();
    int converted = ConvertGrey();
    printf("ZelkImageUtils %d.%d.%d\n", (int)GetMajorVersion(), (int)GetMinorVersion(),
           (int)GetBugfixVersion());
    printf("nearest 4x3 -> 8x6: %s\n", enlarged ? "ok" : "FAILED");
    printf("YUV 4:2:0 4x2 -> BGR: %s\n", converted ? "ok" : "FAILED");
    return enlarged && converted ? 0 : 1;
}
