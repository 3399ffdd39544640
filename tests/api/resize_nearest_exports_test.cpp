/*
 * Runs the exported nearest-neighbour resize of 3-byte pixels and checks its result code, 1 or 0,
 * together with the bytes it leaves behind. The small cases have answers that can be worked out by
 * hand, while the larger ones are compared with a reference told which index arithmetic the host's
 * tier uses. Destinations that must stay partly or wholly untouched start out filled with one
 * sentinel value. Where glibc is present, heap use is also measured around repeated calls, failed
 * and successful.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ZelkImageUtils.h"
#include "packed_image.h"
#include "random.h"
#include "reference_nearest.h"
#include "tiers.h"

namespace {

using zelk::test::PackedImage;

constexpr uint8_t kSentinel = 0x5C;

std::vector<uint8_t> RandomBytes(uint64_t seed, size_t n) {
    zelk::test::Rng rng(seed);
    std::vector<uint8_t> bytes(n);
    rng.Fill(bytes.data(), n);
    return bytes;
}

bool HostFuses() { return zelk::ref::TierFusesNearestIndex(zelk::test::HostTier()); }

TEST(ResizeRGB24Nearest, FourByFourToTwoByTwoPicksEveryOtherPixel) {
    const std::vector<uint8_t> src = RandomBytes(1, 4 * 12);
    std::vector<uint8_t> dst(2 * 6, kSentinel);
    ASSERT_EQ(ResizeRGB24Nearest(src.data(), 12, 4, 4, dst.data(), 6, 2, 2), 1);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // The scale is 2 both ways, so destination pixel (1, 1) at byte 6 + 3 = 9 must equal
            // source pixel (2, 2) at byte 24 + 6 = 30.
            EXPECT_EQ(std::memcmp(&dst[6 * i + 3 * j], &src[12 * 2 * i + 3 * 2 * j], 3), 0);
        }
    }
}

TEST(ResizeRGB24Nearest, EqualSizesCopyEveryRow) {
    const int w = 33;
    const int h = 9;
    const std::vector<uint8_t> src = RandomBytes(2, size_t(h) * (3 * w + 5));
    std::vector<uint8_t> dst(size_t(h) * (3 * w + 1), kSentinel);
    ASSERT_EQ(ResizeRGB24Nearest(src.data(), 3 * w + 5, w, h, dst.data(), 3 * w + 1, w, h), 1);
    for (int r = 0; r < h; ++r) {
        EXPECT_EQ(std::memcmp(&dst[size_t(r) * (3 * w + 1)], &src[size_t(r) * (3 * w + 5)], 3 * w),
                  0);
        // The steps are 104 and 100 bytes for 99 bytes of pixels; byte 99 of each destination row
        // is padding, and a copy of a whole step would overwrite it.
        EXPECT_EQ(dst[size_t(r) * (3 * w + 1) + 3 * w], kSentinel);
    }
}

TEST(ResizeRGB24Nearest, OnePixelSourceFillsTheDestination) {
    const uint8_t pixel[3] = {9, 200, 77};
    std::vector<uint8_t> dst(size_t(40) * 7 * 3, kSentinel);
    ASSERT_EQ(ResizeRGB24Nearest(pixel, 3, 1, 1, dst.data(), 7 * 3, 7, 40), 1);
    for (size_t p = 0; p < dst.size(); p += 3) ASSERT_EQ(std::memcmp(&dst[p], pixel, 3), 0);
}

// Upward, downward and bottom-up, against the reference of the tier the
// probe selected on this processor.
TEST(ResizeRGB24Nearest, MatchesTheReferenceOfTheHostTier) {
    const struct {
        int sw, sh, dw, dh;
        bool bottomUp;
    } cases[] = {{640, 480, 320, 240, false}, {320, 240, 641, 479, false}, {97, 31, 13, 64, true},
                 {1, 50, 50, 1, false},       {250, 2, 3, 3, true},        {1920, 1080, 1280, 720, false},
                 {1280, 720, 1920, 1080, true}};
    for (const auto& c : cases) {
        // Every row padded, the last one included.
        const int sign = c.bottomUp ? -1 : 1;
        PackedImage src(c.sw, c.sh, sign * (3 * c.sw + 3), 0, 3);
        src.bytes = RandomBytes(c.sw, src.bytes.size());
        PackedImage dst(c.dw, c.dh, sign * (3 * c.dw + 2), kSentinel, 2);
        // Copied before the resize, so its padding still holds the sentinel and a stray write into
        // dst's padding shows up when the whole buffers are compared.
        PackedImage expected(dst);
        ASSERT_EQ(ResizeRGB24Nearest(src.row0(), src.step, c.sw, c.sh, dst.row0(), dst.step, c.dw,
                                     c.dh),
                  1);
        zelk::ref::ResizeNearestC3(src.row0(), src.step, c.sw, c.sh, expected.row0(),
                                   expected.step, c.dw, c.dh, HostFuses());
        EXPECT_EQ(dst.bytes, expected.bytes)
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(ResizeRGB24Nearest, FailuresReturnZeroAndWriteNothing) {
    const std::vector<uint8_t> src = RandomBytes(3, 4 * 12);
    // Each row has at least one argument that must be refused. The width 2147483647 is positive,
    // but at 3 bytes per pixel its row no longer fits in 32 bits.
    const struct {
        bool nullSrc, nullDst;
        int sw, sh, dw, dh;
    } cases[] = {
        {false, false, 0, 4, 2, 2},  {false, false, 4, 0, 2, 2},  {false, false, 4, 4, 0, 2},
        {false, false, 4, 4, 2, 0},  {false, false, -4, 4, 2, 2}, {false, false, 4, 4, 2, -2},
        {false, false, 4, 4, INT32_MIN, 2}, {false, false, 4, 4, 2147483647, 1},
        {true, false, 4, 4, 2, 2},   {false, true, 4, 4, 2, 2},   {true, true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> dst(64, kSentinel);
        EXPECT_EQ(ResizeRGB24Nearest(c.nullSrc ? nullptr : src.data(), 12, c.sw, c.sh,
                                     c.nullDst ? nullptr : dst.data(), 6, c.dw, c.dh),
                  0)
            << "case " << (&c - cases);
        for (uint8_t b : dst) ASSERT_EQ(b, kSentinel) << "case " << (&c - cases);
    }
}

#if defined(__GLIBC__)
// Both blocks are allocated before a null pointer is found: every such call
// must give them back.
TEST(ResizeRGB24Nearest, FailedCallsGiveBackWhatTheyAllocated) {
    const std::vector<uint8_t> src = RandomBytes(4, 3);
    std::vector<uint8_t> dst(3);
    // This call comes before the count is taken, so memory that a first call makes the heap or the
    // library keep is not mistaken for a leak.
    ResizeRGB24Nearest(nullptr, 3, 1, 1, dst.data(), 3, 1000, 1000);  // settle the heap
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ResizeRGB24Nearest(nullptr, 3, 1, 1, dst.data(), 3, 1000, 1000), 0);
        EXPECT_EQ(ResizeRGB24Nearest(src.data(), 3, 1, 1, nullptr, 3, 1000, 1000), 0);
        EXPECT_EQ(ResizeRGB24Nearest(src.data(), 3, 1, 1, dst.data(), 3, 1, 1), 1);
    }
    // The counts must agree to the byte; a failed check inside the loop can allocate for its
    // report and so upset this one too.
    EXPECT_EQ(mallinfo2().uordblks, before);
}
#endif

}  // namespace
