// The bilinear resize driver of every tier against the plain reference:
// whole images, regions, steps of both signs, strips, the checks, and the
// memory it may touch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "linear_test_helpers.h"
#include "tier_test.h"

namespace zelk {
namespace test {
namespace {

// Resizes images of random pixels on each tier and holds the output against a plain reference or
// against a second resize of the same pixels. The tests share one path: make a source image, build
// a record for its size and the destination size with BuildRecord, then pass source, record,
// region and border to MatchesReference or Resize. The record is built before the step sign,
// region or border come into play, so a test can reuse one record across several of them. Seeds
// are constants, in some tests with the tier added, so a failing case comes back on the next run.
class LinearResize : public PerTierTest {};

// Input of one whole-image comparison. The padding and bottomUp fields shape the source image in
// memory, while misalign goes to BuildRecord and so concerns the record, not the pixels.
struct ResizeCase {
    ImageSize src;
    ImageSize dst;
    int32_t padding;
    bool bottomUp;
    uint32_t misalign;
};

// Returns 12 fixed cases followed by count random ones. Source sides start at 2 because the setup
// answers a side of 1 with StatusSizeError; destination sides may be 1.
std::vector<ResizeCase> RandomCases(uint64_t seed, int count) {
    Rng rng(seed);
    std::vector<ResizeCase> cases = {
        {{4, 4}, {8, 8}, 0, false, 0},         {{8, 6}, {4, 3}, 3, true, 0},
        {{300, 200}, {600, 400}, 1, false, 5}, {{600, 400}, {300, 200}, 0, true, 17},
        {{2, 2}, {1, 1}, 0, false, 0},         {{2, 2}, {300, 3}, 0, false, 0},
        {{300, 2}, {1, 300}, 2, true, 0},      {{37, 41}, {37, 41}, 0, false, 0},
        {{2, 3}, {98, 6}, 0, false, 0},        {{97, 89}, {33, 250}, 7, true, 63},
        {{2, 2}, {98, 98}, 1, false, 0},       {{2, 2}, {6, 6}, 0, true, 0},
    };
    for (int n = 0; n < count; ++n) {
        // The draws sit in nested braces, which C++ evaluates left to right, so a seed gives the
        // same cases with any compiler. Turning them into function arguments would lose that
        // order.
        cases.push_back({{rng.Range(2, 300), rng.Range(2, 300)},
                         {rng.Range(1, 300), rng.Range(1, 300)},
                         rng.Range(0, 9),
                         rng.Range(0, 1) == 1,
                         static_cast<uint32_t>(rng.Range(0, 63))});
    }
    return cases;
}

TEST_P(LinearResize, WholeImagesMatchReference) {
    Rng rng(0x1111u + tier());
    // Gives 62 cases for each tier, the 12 fixed ones and 50 random ones, and the random sizes
    // differ between tiers because the tier is part of the seed.
    for (const ResizeCase& c : RandomCases(0xC0FFEEu + tier(), 50)) {
        SCOPED_TRACE(testing::Message() << c.src.width << "x" << c.src.height << " -> "
                                        << c.dst.width << "x" << c.dst.height << " padding "
                                        << c.padding << (c.bottomUp ? " bottom-up" : ""));
        PackedImage src = PaddedImage(c.src.width, c.src.height, c.padding, c.bottomUp);
        src.FillPixels(&rng);
        TestRecord r;
        BuildRecord(&r, InterpolationLinear, tier(), c.src, c.dst, c.misalign);
        // A failed setup ends the test here, before the comparison would work from a record that
        // was not built.
        ASSERT_EQ(r.status, StatusOk);
        ASSERT_TRUE(
            MatchesReference(tier(), src.Source(), r, ImagePoint{0, 0}, c.dst, BorderReplicate));
    }
}

TEST_P(LinearResize, VideoSizesMatchReference) {
    Rng rng(0x2222u);
    // Ratios of 3:2 and 2:1, each in both directions, at sizes well above the 300 pixels a side
    // that bound the random source sizes.
    const ImageSize sizes[][2] = {{{1920, 1080}, {1280, 720}},
                                  {{1280, 720}, {1920, 1080}},
                                  {{640, 480}, {320, 240}},
                                  {{320, 240}, {640, 480}}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0].width << " -> " << s[1].width);
        PackedImage src = PaddedImage(s[0].width, s[0].height, 0, false);
        src.FillPixels(&rng);
        TestRecord r;
        BuildRecord(&r, InterpolationLinear, tier(), s[0], s[1]);
        ASSERT_TRUE(
            MatchesReference(tier(), src.Source(), r, ImagePoint{0, 0}, s[1], BorderReplicate));
    }
}

// Widths whose columns repeat a pattern every 16 to 64 columns (3:2, 2:3,
// 1:2, 4:3, 5:4, 1:3 ...) or almost do (7:4, whose runs of eight values span
// too many bytes, and 3:5, whose pattern is too long), each with and without
// a ragged tail, and regions that start inside a pattern.
TEST_P(LinearResize, RepeatingColumnPatternsMatchReference) {
    Rng rng(0x4444u + tier());
    // 96 to 64 reduces to 3:2, so the source coordinates run 0.25, 1.75, 3.25, 4.75: the fractions
    // repeat every 2 columns while the index moves on by 3. 97 to 65 has no common factor, so its
    // fractions only come close to that pattern.
    const int32_t widths[][2] = {{96, 64},  {64, 96},   {97, 65},  {32, 64},  {133, 100},
                                 {100, 80}, {80, 100},  {40, 64},  {48, 144}, {112, 64},
                                 {60, 100}, {301, 200}, {200, 301}, {1921, 1280}};
    for (const auto& w : widths) {
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(testing::Message() << w[0] << " -> " << w[1]
                                            << (bottomUp ? " bottom-up" : ""));
            // Heights 9 and 7 share no factor, so the vertical fractions vary from row to row and
            // the column patterns are not tested on plain copies of source rows.
            const ImageSize src = {w[0], 9};
            const ImageSize dst = {w[1], 7};
            PackedImage image = PaddedImage(src.width, src.height, 0, bottomUp);
            image.FillPixels(&rng);
            TestRecord r;
            BuildRecord(&r, InterpolationLinear, tier(), src, dst);
            ASSERT_TRUE(MatchesReference(tier(), image.Source(), r, ImagePoint{0, 0}, dst,
                                         BorderReplicate));
            // Starts at column 5 and ends 4 columns before the right edge: a width of 64 gives 55
            // columns, 5 to 59. Both ends therefore fall away from the edges of the image.
            ASSERT_TRUE(MatchesReference(tier(), image.Source(), r, ImagePoint{5, 1},
                                         ImageSize{dst.width - 9, 5}, BorderReplicate));
        }
    }
}

// A region writes exactly the bytes a whole-image call writes there, and
// reports a size beyond the record's destination.
TEST_P(LinearResize, RegionsWriteWhatTheWholeImageWrites) {
    Rng rng(0x3333u + tier());
    for (int n = 0; n < 40; ++n) {
        const ImageSize srcSize{rng.Range(2, 120), rng.Range(2, 120)};
        const ImageSize dstSize{rng.Range(1, 160), rng.Range(1, 160)};
        PackedImage src =
            PaddedImage(srcSize.width, srcSize.height, rng.Range(0, 4), rng.Range(0, 1) == 1);
        src.FillPixels(&rng);
        TestRecord r;
        BuildRecord(&r, InterpolationLinear, tier(), srcSize, dstSize);
        // The whole image is resized once, and the six regions below are compared with pieces of
        // this canvas.
        TestCanvas whole;
        ASSERT_EQ(
            Resize(tier(), src.Source(), r, ImagePoint{0, 0}, dstSize, BorderReplicate, &whole),
            StatusOk);
        for (int k = 0; k < 6; ++k) {
            const ImagePoint offset{rng.Range(0, dstSize.width - 1),
                                    rng.Range(0, dstSize.height - 1)};
            // The size may pass the destination by up to 3 and, together with the offset, may
            // overhang it by far more.
            const ImageSize size{rng.Range(1, dstSize.width + 3), rng.Range(1, dstSize.height + 3)};
            SCOPED_TRACE(testing::Message()
                         << srcSize.width << "x" << srcSize.height << " -> " << dstSize.width << "x"
                         << dstSize.height << " region " << offset.x << "," << offset.y << " "
                         << size.width << "x" << size.height);
            TestCanvas part;
            const int32_t status =
                Resize(tier(), src.Source(), r, offset, size, BorderReplicate, &part);
            // The status depends on the size alone, not on offset plus size. With a destination 10
            // wide, a region of 5 at offset 8 overhangs the edge yet expects StatusOk, while a
            // width of 11 expects StatusSizeTruncated at any offset.
            const bool truncated = size.width > dstSize.width || size.height > dstSize.height;
            EXPECT_EQ(status, truncated ? StatusSizeTruncated : StatusOk);
            // The expected canvas takes its size from the cut region, since the rows copied below
            // must stay inside the whole image.
            const ImageSize cut = CutRegion(r.record(), offset, size);
            TestCanvas want;
            want.Reset(cut.width, cut.height, kSentinel);
            for (int32_t i = 0; i < cut.height; ++i) {
                // Pixels are 3 bytes, so the column offset and the row length are both scaled by
                // 3.
                std::memcpy(want.Row(i), whole.Row(offset.y + i) + 3 * offset.x, 3 * cut.width);
            }
            ASSERT_TRUE(SameCanvas(part, want));
        }
    }
}

// A bottom-up image gives the pixels of the same image stored top-down, and
// a step of 0 (every row the same bytes) matches the reference.
TEST_P(LinearResize, StepSignsAndZeroStep) {
    Rng rng(0x4444u + tier());
    for (int n = 0; n < 12; ++n) {
        const ImageSize srcSize{rng.Range(2, 90), rng.Range(2, 90)};
        const ImageSize dstSize{rng.Range(1, 130), rng.Range(1, 130)};
        // The two copies use paddings of 2 and 5, so their steps differ in size as well as in
        // sign.
        PackedImage down = PaddedImage(srcSize.width, srcSize.height, 2, false);
        down.FillPixels(&rng);
        PackedImage up = PaddedImage(srcSize.width, srcSize.height, 5, true);
        for (int32_t row = 0; row < srcSize.height; ++row) {
            // Copies row by logical row and pixel bytes only. One copy of the full block would be
            // wrong, because the rows lie in opposite order and have different padding.
            std::memcpy(up.pixel(row, 0), down.pixel(row, 0), 3 * srcSize.width);
        }
        TestRecord r;
        BuildRecord(&r, InterpolationLinear, tier(), srcSize, dstSize);
        TestCanvas a, b;
        ASSERT_EQ(Resize(tier(), down.Source(), r, ImagePoint{0, 0}, dstSize, BorderReplicate, &a),
                  StatusOk);
        ASSERT_EQ(Resize(tier(), up.Source(), r, ImagePoint{0, 0}, dstSize, BorderReplicate, &b),
                  StatusOk);
        ASSERT_TRUE(SameCanvas(b, a));

        // Copies only the source description. With step 0 each row address equals that of row 0,
        // so the pixels of the down image serve as they are.
        ref::LinearSourceImage flat = down.Source();
        flat.step = 0;
        const ImagePoint offset{rng.Range(0, dstSize.width - 1), rng.Range(0, dstSize.height - 1)};
        ASSERT_TRUE(MatchesReference(tier(), flat, r, offset, dstSize, BorderReplicate));
    }
}

// Sides read from the memory around the image: BorderInMemory, and side
// bits with BorderReplicate. The image has a frame of one random pixel on
// every side, which the resize and the reference read alike.
TEST_P(LinearResize, InMemorySidesReadTheFrame) {
    Rng rng(0x5555u + tier());
    const int32_t borders[] = {BorderInMemory,
                               BorderReplicate | BorderSideTop,
                               BorderReplicate | BorderSideBottom | BorderSideLeft,
                               BorderReplicate | BorderSideRight,
                               BorderReplicate | 0xF0,
                               BorderInMemory | BorderSideLeft};
    for (int n = 0; n < 12; ++n) {
        const ImageSize srcSize{rng.Range(2, 60), rng.Range(2, 60)};
        const ImageSize dstSize{rng.Range(1, 140), rng.Range(1, 140)};
        PackedImage src =
            PaddedImage(srcSize.width, srcSize.height, rng.Range(0, 3), rng.Range(0, 1) == 1, 1);
        src.FillPixels(&rng);
        TestRecord r;
        // One record serves all the borders, because the border is an argument of the resize and
        // not of the setup.
        BuildRecord(&r, InterpolationLinear, tier(), srcSize, dstSize);
        for (int32_t border : borders) {
            SCOPED_TRACE(testing::Message()
                         << srcSize.width << "x" << srcSize.height << " -> " << dstSize.width << "x"
                         << dstSize.height << " border 0x" << std::hex << border);
            // The offset stays in the first half while the size stays the full destination, so the
            // region reaches the last column and row each time, and the first ones when the offset
            // is 0.
            const ImagePoint offset{rng.Range(0, dstSize.width / 2),
                                    rng.Range(0, dstSize.height / 2)};
            ASSERT_TRUE(MatchesReference(tier(), src.Source(), r, offset, dstSize, border));
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(LinearResize);

}  // namespace
}  // namespace test
}  // namespace zelk
