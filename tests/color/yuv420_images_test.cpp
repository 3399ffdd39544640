// Every tier against the reference on random images: all small widths, odd
// heights, padded rows, bottom-up planes and destinations, buffers that end
// (or start) at a no-access page, large frames, and aligned destinations
// small and large.
#include <gtest/gtest.h>

#include "tier_test.h"
#include "yuv420_harness.h"

namespace {

using zelk::test::ExpectMatchesReference;
using zelk::test::GuardSide;
using zelk::test::Rng;
using zelk::test::Yuv420Layout;
using zelk::test::YuvOrder;

class Yuv420ImagesTest : public zelk::test::PerTierTest {};

Yuv420Layout RandomLayout(Rng& rng, int32_t width, int32_t height, GuardSide side,
                          bool regionOnly) {
    Yuv420Layout l{};
    l.width = width;
    l.height = height;
    for (int p = 0; p < 4; ++p) {
        l.pad[p] = rng.Range(0, 1) != 0 ? rng.Range(1, 19) : 0;
        l.bottomUp[p] = rng.Range(0, 1) != 0;
    }
    l.side = side;
    l.regionOnly = regionOnly;
    return l;
}

// Whole images with padding: the odd column, the odd row and the bytes
// between rows must keep the sentinel.
TEST_P(Yuv420ImagesTest, SmallImagesWithPaddingAndMixedSteps) {
    Rng rng(0x5EED0000u + tier());
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        for (int32_t width = 1; width <= 40; ++width) {
            for (int32_t height : {1, 2, 3, 6, 7}) {
                ExpectMatchesReference(order, tier(),
                                       RandomLayout(rng, width, height, GuardSide::End, false),
                                       rng.Next());
            }
        }
    }
}

// Planes and destination hold exactly the converted region, against a
// guard page at their end and, in a second run, at their start: any load
// or store past the region faults.
TEST_P(Yuv420ImagesTest, RegionOnlyBuffersAgainstGuardPages) {
    Rng rng(0x6A4D0000u + tier());
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
            for (int32_t width = 1; width <= 40; ++width) {
                for (int32_t height : {2, 5}) {
                    for (bool bottomUp : {false, true}) {
                        Yuv420Layout l = RandomLayout(rng, width, height, side, true);
                        for (bool& b : l.bottomUp) b = bottomUp;
                        ExpectMatchesReference(order, tier(), l, rng.Next());
                    }
                }
            }
        }
    }
}

TEST_P(Yuv420ImagesTest, LargeFrames) {
    Rng rng(0x1A26E000u + tier());
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        for (auto size : {std::make_pair(1920, 1080), std::make_pair(1918, 1078)}) {
            Yuv420Layout l = RandomLayout(rng, size.first, size.second, GuardSide::End, true);
            ExpectMatchesReference(order, tier(), l, rng.Next());
        }
    }
}

// A 16-byte aligned destination with a step that is a multiple of 16 takes
// the aligned-store path; the bytes are those of any other destination.
TEST_P(Yuv420ImagesTest, AlignedDestinations) {
    Rng rng(0xA119E000u + tier());
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        for (int32_t width : {2, 16, 18, 31, 32, 34, 48, 62, 64, 96, 130}) {
            Yuv420Layout l = RandomLayout(rng, width, 6, GuardSide::Start, false);
            l.bottomUp[3] = false;
            l.pad[3] = (16 - 3 * width % 16) % 16 + 16 * rng.Range(0, 1);
            ExpectMatchesReference(order, tier(), l, rng.Next());
            l.pad[3] += 1 + rng.Range(0, 14);  // the same, unaligned step
            ExpectMatchesReference(order, tier(), l, rng.Next());
        }
    }
}

// Aligned destinations of 512 KiB and more take the non-temporal stores
// (32-byte ones at the AVX2 tier, whose rows start on 32-byte boundaries):
// BGR images top-down and RGB images bottom-up of 538 and 551 KiB, each
// with leftover blocks at the row end. Width 430 leaves seven blocks after
// the AVX2 tier's groups of sixteen, 440 a group of eight and four blocks.
TEST_P(Yuv420ImagesTest, LargeAlignedDestinations) {
    Rng rng(0x57BEA000u + tier());
    for (int32_t width : {430, 440}) {
        for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
            Yuv420Layout l = RandomLayout(rng, width, 420, GuardSide::Start, false);
            l.bottomUp[3] = order == YuvOrder::Rgb;
            l.pad[3] = (32 - 3 * width % 32) % 32;  // rows on 32-byte boundaries
            ExpectMatchesReference(order, tier(), l, rng.Next());
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(Yuv420ImagesTest);

}  // namespace
