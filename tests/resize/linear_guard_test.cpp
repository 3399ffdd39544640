// The bilinear resize touches only the source pixels, the destination
// region, the record and the work buffer: each of them placed against a
// no-access page, at either end, at every tier.
#include <gtest/gtest.h>

#include <vector>

#include "guarded_memory.h"
#include "linear_test_helpers.h"
#include "tier_test.h"

namespace zelk {
namespace test {
namespace {

class LinearGuards : public PerTierTest {};

struct GuardCase {
    ImageSize src;
    ImageSize dst;
    ImagePoint offset;
    ImageSize size;
};

const GuardCase kGuardCases[] = {
    {{2, 2}, {1, 1}, {0, 0}, {1, 1}},          {{2, 2}, {9, 5}, {0, 0}, {9, 5}},
    {{17, 9}, {40, 23}, {0, 0}, {40, 23}},     {{40, 23}, {17, 9}, {0, 0}, {17, 9}},
    {{33, 31}, {33, 31}, {0, 0}, {33, 31}},    {{64, 48}, {32, 24}, {0, 0}, {32, 24}},
    {{61, 47}, {91, 70}, {13, 9}, {100, 100}}, {{120, 5}, {37, 77}, {5, 60}, {30, 17}},
    {{7, 300}, {300, 7}, {250, 2}, {50, 5}},   {{300, 300}, {47, 53}, {46, 52}, {1, 1}},
    // Columns in a repeating pattern, read through 16-byte windows.
    {{96, 6}, {64, 4}, {0, 0}, {64, 4}},       {{64, 6}, {96, 9}, {0, 0}, {96, 9}},
    {{133, 5}, {100, 4}, {0, 0}, {100, 4}},    {{33, 4}, {66, 5}, {0, 0}, {66, 5}},
    {{200, 4}, {301, 5}, {0, 0}, {301, 5}},
    // Twofold enlargements, fused from the source rows: whole images and
    // regions starting on odd rows and columns with odd widths, and one
    // starting on an even row and column (a far column first), whose first
    // row (a far one) and last row (a near one) each have no partner row.
    {{41, 9}, {82, 18}, {0, 0}, {82, 18}},     {{41, 9}, {82, 18}, {3, 1}, {77, 15}},
    {{64, 7}, {128, 14}, {1, 2}, {121, 11}},   {{53, 6}, {106, 12}, {2, 3}, {97, 8}},
    {{53, 6}, {106, 12}, {4, 2}, {93, 8}},
};

void RunGuarded(int tier, const GuardCase& c, GuardSide side, bool bottomUp, int32_t border) {
    Rng rng(0x6A4Du);
    const int32_t srcRowBytes = 3 * c.src.width;
    const int32_t srcPad = bottomUp ? 0 : 2;
    GuardedImage src(srcRowBytes, c.src.height, (bottomUp ? -1 : 1) * (srcRowBytes + srcPad), side);
    for (int32_t row = 0; row < c.src.height; ++row) rng.Fill(src.row(row), srcRowBytes);

    const uint32_t specSize = LinearSpecSize(c.src, c.dst);
    GuardedBlock spec(specSize, side);
    ASSERT_EQ(kInitResizeLinearTable[tier](c.src, c.dst, spec.data()), StatusOk);
    const ResizeSpec* record = LocateResizeSpec(spec.data());
    const ImageSize cut = CutRegion(record, c.offset, c.size);
    GuardedImage dst(3 * cut.width, cut.height, (bottomUp ? 1 : -1) * (3 * cut.width + 1), side);
    GuardedBlock buffer(LinearBufferSize(spec.data(), c.size), side);

    const uint8_t* at = src.row0() + SourceOffset(record, src.step(), c.offset);
    const int32_t status =
        kResizeLinearC3Table[tier](at, src.step(), dst.row0(), dst.step(), c.offset, c.size, border,
                                   nullptr, spec.data(), buffer.data());
    const bool truncated = c.size.width > c.dst.width || c.size.height > c.dst.height;
    ASSERT_EQ(status, truncated ? StatusSizeTruncated : StatusOk);

    const ref::LinearSourceImage view{src.row0(), src.step(), c.src.width, c.src.height};
    std::vector<uint8_t> want(3 * static_cast<size_t>(cut.width) * cut.height);
    ref::ResizeLinearReference(tier, view, c.dst.width, c.dst.height, c.offset.x,
                               c.offset.y, cut.width, cut.height, border, want.data(),
                               3 * cut.width);
    for (int32_t row = 0; row < cut.height; ++row) {
        ASSERT_EQ(0,
                  std::memcmp(dst.row(row), want.data() + 3 * static_cast<size_t>(cut.width) * row,
                              3 * cut.width))
            << "row " << row;
    }
}

TEST_P(LinearGuards, EveryBlockAgainstANoAccessPage) {
    for (const GuardCase& c : kGuardCases) {
        for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
            for (bool bottomUp : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.src.width << "x" << c.src.height << " -> " << c.dst.width << "x"
                             << c.dst.height << " at " << c.offset.x << "," << c.offset.y
                             << (side == GuardSide::End ? " end" : " start")
                             << (bottomUp ? " bottom-up" : ""));
                RunGuarded(tier(), c, side, bottomUp, BorderReplicate);
            }
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(LinearGuards);

}  // namespace
}  // namespace test
}  // namespace zelk
