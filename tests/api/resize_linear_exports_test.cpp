// ResizeRGB24Linear through the library's interface, at the tier the real
// probe picked, against the plain reference of that tier.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZelkImageUtils.h"
#include "random.h"
#include "reference_linear.h"
#include "tiers.h"

namespace {

using zelk::test::Rng;

struct Image {
    std::vector<uint8_t> storage;
    uint8_t* row0;
    int32_t step;
    int32_t width;
    int32_t height;

    Image(int32_t w, int32_t h, int32_t padding, bool bottomUp, uint8_t fill)
        : storage(static_cast<size_t>(3 * w + padding) * h + 1, fill), width(w), height(h) {
        const int32_t rowBytes = 3 * w + padding;
        step = bottomUp ? -rowBytes : rowBytes;
        row0 = storage.data() + (bottomUp ? static_cast<size_t>(rowBytes) * (h - 1) : 0);
    }
    uint8_t* Row(int32_t r) const { return row0 + static_cast<std::ptrdiff_t>(step) * r; }
    void Randomize(Rng* rng) {
        for (int32_t r = 0; r < height; ++r) rng->Fill(Row(r), 3 * static_cast<size_t>(width));
    }
};

int32_t Resize(const Image& src, Image* dst) {
    return ResizeRGB24Linear(src.row0, src.step, src.width, src.height, dst->row0, dst->step,
                             dst->width, dst->height);
}

// The reference's image in dst's layout, padding left as dst has it.
Image Expected(const Image& src, const Image& dst) {
    Image want = dst;
    want.row0 = want.storage.data() + (dst.row0 - dst.storage.data());
    const zelk::ref::LinearSourceImage source{src.row0, src.step, src.width, src.height};
    zelk::ref::ResizeLinearReference(zelk::test::HostTier(), source, dst.width, dst.height, 0, 0,
                                     dst.width, dst.height, 1, want.row0, want.step);
    return want;
}

TEST(ResizeRGB24Linear, SourceNarrowerOrLowerThanTwoFails) {
    Rng rng(1);
    for (auto size : {std::pair<int32_t, int32_t>{1, 5}, {5, 1}, {1, 1}}) {
        Image src(size.first, size.second, 0, false, 0);
        src.Randomize(&rng);
        Image dst(4, 4, 0, false, 0x3C);
        EXPECT_EQ(Resize(src, &dst), 0);
        EXPECT_EQ(dst.storage, std::vector<uint8_t>(dst.storage.size(), 0x3C));
    }
}

TEST(ResizeRGB24Linear, NullSourceFails) {
    Image dst(4, 4, 0, false, 0x3C);
    EXPECT_EQ(ResizeRGB24Linear(nullptr, 6, 2, 2, dst.row0, dst.step, 4, 4), 0);
    EXPECT_EQ(dst.storage, std::vector<uint8_t>(dst.storage.size(), 0x3C));
}

TEST(ResizeRGB24Linear, EqualSizeCopies) {
    Rng rng(2);
    for (auto size : {std::pair<int32_t, int32_t>{2, 2}, {33, 17}, {640, 480}}) {
        Image src(size.first, size.second, 3, true, 0);
        src.Randomize(&rng);
        Image dst(size.first, size.second, 1, false, 0x3C);
        ASSERT_EQ(Resize(src, &dst), 1);
        for (int32_t r = 0; r < src.height; ++r) {
            ASSERT_EQ(0, std::memcmp(dst.Row(r), src.Row(r), 3 * static_cast<size_t>(src.width)));
        }
    }
}

TEST(ResizeRGB24Linear, TwoByTwoToFourByFourKeepsTheCorners) {
    Rng rng(3);
    Image src(2, 2, 0, false, 0);
    src.Randomize(&rng);
    Image dst(4, 4, 0, false, 0);
    ASSERT_EQ(Resize(src, &dst), 1);
    EXPECT_EQ(0, std::memcmp(dst.Row(0), src.Row(0), 3));
    EXPECT_EQ(0, std::memcmp(dst.Row(0) + 9, src.Row(0) + 3, 3));
    EXPECT_EQ(0, std::memcmp(dst.Row(3), src.Row(1), 3));
    EXPECT_EQ(0, std::memcmp(dst.Row(3) + 9, src.Row(1) + 3, 3));
}

TEST(ResizeRGB24Linear, MatchesTheReferenceOfTheSelectedTier) {
    Rng rng(4);
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> cases = {
        {{640, 480}, {320, 240}}, {{320, 240}, {480, 270}},
        {{2, 2}, {98, 6}},
        {{300, 300}, {1, 1}}};
    for (int n = 0; n < 25; ++n) {
        cases.push_back(
            {{rng.Range(2, 300), rng.Range(2, 300)}, {rng.Range(1, 300), rng.Range(1, 300)}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.first.first << "x" << c.first.second << " -> " << c.second.first << "x"
                     << c.second.second << " at tier " << zelk::test::HostTier());
        Image src(c.first.first, c.first.second, rng.Range(0, 5), rng.Range(0, 1) == 1, 0);
        src.Randomize(&rng);
        Image dst(c.second.first, c.second.second, rng.Range(0, 5), rng.Range(0, 1) == 1, 0x3C);
        ASSERT_EQ(Resize(src, &dst), 1);
        ASSERT_TRUE(dst.storage == Expected(src, dst).storage);
    }
}

}  // namespace
