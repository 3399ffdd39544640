// ResizeRGB24Linear through the library's interface, at the tier the real
// probe picked, against the plain reference of that tier.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZelkImageUtils.h"
#include "packed_image.h"
#include "random.h"
#include "reference_linear.h"
#include "tiers.h"

namespace {

using zelk::test::PackedImage;
using zelk::test::Rng;

// Rows of 3 * w + padding bytes, and one spare byte past the last row.
PackedImage MakeImage(int32_t w, int32_t h, int32_t padding, bool bottomUp, uint8_t fill) {
    // Padding is added to the 3 bytes per pixel, and a bottom-up image gets the same distance as a
    // negative step: w = 4 with padding = 3 gives 15 or -15.
    const int32_t rowBytes = 3 * w + padding;
    return PackedImage(w, h, bottomUp ? -rowBytes : rowBytes, fill,
                       static_cast<size_t>(padding) + 1);
}

int32_t Resize(const PackedImage& src, PackedImage* dst) {
    return ResizeRGB24Linear(src.row0(), src.step, src.width, src.height, dst->row0(), dst->step,
                             dst->width, dst->height);
}

// The reference's image in dst's layout, padding left as dst has it.
PackedImage Expected(const PackedImage& src, const PackedImage& dst) {
    PackedImage want = dst;
    // The reference is given the tier the library itself runs at, and the region it fills starts
    // at 0, 0 and spans the whole destination.
    zelk::ref::ResizeLinearReference(zelk::test::HostTier(), src.Source(), dst.width, dst.height, 0,
                                     0, dst.width, dst.height, 1, want.row0(), want.step);
    return want;
}

TEST(ResizeRGB24Linear, SourceNarrowerOrLowerThanTwoFails) {
    Rng rng(1);
    // One size too narrow, one too low and one both, each against a valid 4x4 destination, so only
    // the source can cause the failure.
    for (auto size : {std::pair<int32_t, int32_t>{1, 5}, {5, 1}, {1, 1}}) {
        PackedImage src = MakeImage(size.first, size.second, 0, false, 0);
        src.FillPixels(&rng);
        PackedImage dst = MakeImage(4, 4, 0, false, 0x3C);
        EXPECT_EQ(Resize(src, &dst), 0);
        // The whole buffer is compared, spare byte included, so the size check has to come before
        // the first write.
        EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0x3C));
    }
}

TEST(ResizeRGB24Linear, NullSourceFails) {
    PackedImage dst = MakeImage(4, 4, 0, false, 0x3C);
    EXPECT_EQ(ResizeRGB24Linear(nullptr, 6, 2, 2, dst.row0(), dst.step, 4, 4), 0);
    EXPECT_EQ(dst.bytes, std::vector<uint8_t>(dst.bytes.size(), 0x3C));
}

TEST(ResizeRGB24Linear, EqualSizeCopies) {
    Rng rng(2);
    for (auto size : {std::pair<int32_t, int32_t>{2, 2}, {33, 17}, {640, 480}}) {
        // Source and destination differ in direction and padding: at width 33 the steps are -102
        // and 100, so one block copy of the image cannot pass and each row must be placed by its
        // own step.
        PackedImage src = MakeImage(size.first, size.second, 3, true, 0);
        src.FillPixels(&rng);
        PackedImage dst = MakeImage(size.first, size.second, 1, false, 0x3C);
        ASSERT_EQ(Resize(src, &dst), 1);
        for (int32_t r = 0; r < src.height; ++r) {
            ASSERT_EQ(0, std::memcmp(dst.row(r), src.row(r), 3 * static_cast<size_t>(src.width)));
        }
    }
}

TEST(ResizeRGB24Linear, TwoByTwoToFourByFourKeepsTheCorners) {
    Rng rng(3);
    PackedImage src = MakeImage(2, 2, 0, false, 0);
    src.FillPixels(&rng);
    PackedImage dst = MakeImage(4, 4, 0, false, 0);
    ASSERT_EQ(Resize(src, &dst), 1);
    EXPECT_EQ(0, std::memcmp(dst.row(0), src.row(0), 3));
    // Byte 9 is the fourth destination pixel and byte 3 the second source pixel, the right ends of
    // the two rows.
    EXPECT_EQ(0, std::memcmp(dst.row(0) + 9, src.row(0) + 3, 3));
    EXPECT_EQ(0, std::memcmp(dst.row(3), src.row(1), 3));
    EXPECT_EQ(0, std::memcmp(dst.row(3) + 9, src.row(1) + 3, 3));
}

TEST(ResizeRGB24Linear, MatchesTheReferenceOfTheSelectedTier) {
    Rng rng(4);
    // A halving, an enlargement with unequal ratios (1.5 across, 1.125 down), the smallest source
    // allowed and a shrink to one pixel.
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> cases = {
        {{640, 480}, {320, 240}}, {{320, 240}, {480, 270}},
        {{2, 2}, {98, 6}},
        {{300, 300}, {1, 1}}};
    for (int n = 0; n < 25; ++n) {
        // Source sides start at 2 because the call fails below that, while a destination side may
        // be 1.
        cases.push_back(
            {{rng.Range(2, 300), rng.Range(2, 300)}, {rng.Range(1, 300), rng.Range(1, 300)}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.first.first << "x" << c.first.second << " -> " << c.second.first << "x"
                     << c.second.second << " at tier " << zelk::test::HostTier());
        PackedImage src =
            MakeImage(c.first.first, c.first.second, rng.Range(0, 5), rng.Range(0, 1) == 1, 0);
        src.FillPixels(&rng);
        PackedImage dst = MakeImage(c.second.first, c.second.second, rng.Range(0, 5),
                                    rng.Range(0, 1) == 1, 0x3C);
        ASSERT_EQ(Resize(src, &dst), 1);
        ASSERT_TRUE(dst.bytes == Expected(src, dst).bytes);
    }
}

}  // namespace
