// The exports with sizes near 2^31, size products past 32 bits and steps
// that make rows overlap or run backwards, at every tier: each call answers
// 0 or works, and no request to the heap is larger than the size queries'
// formulas allow. The heap refuses anything above kRefuseAbove, so a fault
// shows as a recorded request, never as gigabytes taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZelkImageUtils.h"
#include "export_case.h"
#include "random.h"
#include "reference_linear.h"
#include "reference_nearest.h"
#include "scoped_setting.h"
#include "scripted_heap.h"
#include "sparse_mapping.h"
#include "tier_test.h"

namespace {

using namespace zelk::test;

constexpr std::size_t kRefuseAbove = std::size_t(64) << 20;
constexpr int32_t kMax = 2147483647;

int64_t Align32(int64_t n) { return (n + 31) / 32 * 32; }

// The largest block a resize to dstWidth x dstHeight may ask the heap for:
// the linear record or work buffer (the larger kind), plus the aligned
// allocator's 68 bytes of overhead (72 on 64-bit builds).
int64_t LargestRequest(int32_t dstWidth, int32_t dstHeight) {
    const int64_t w = dstWidth, h = dstHeight;
    const int64_t spec = 8 * (Align32(w) + Align32(h)) + 244;
    const int64_t work = Align32(4 * w) + Align32(4 * h) + 2 * Align32(12 * w) + 64;
    return std::max(spec, work) + 72;
}

struct SizeCase {
    int32_t srcWidth, srcHeight, dstWidth, dstHeight;
    bool nullImages;  // null src and dst: the answer must come before any allocation
};

// Sizes whose records the queries refuse, or whose images are passed as
// null: every export answers 0 here.
const SizeCase kRefusedSizes[] = {
    {kMax, kMax, kMax, kMax, false},  {4, 4, kMax, 4, false},   {4, 4, 4, kMax, false},
    {4, 4, 1 << 28, 1 << 28, false},  {4, 4, -1, 4, false},     {4, 4, 4, -kMax - 1, false},
    {-kMax - 1, 4, 4, 4, false},      {4, 4, 46341, 46341, true}, {4, 4, 1 << 26, 8, true},
    {46341, 46341, 46341, 46341, true}, {4, 4, 268435424, 1, false},
};

class HostileSizes : public PerTierTest {};

TEST_P(HostileSizes, RefusedSizesAnswerZeroWithoutAbsurdRequests) {
    ScopedTier forced(tier());
    uint8_t pixels[64] = {};
    for (const SizeCase& s : kRefusedSizes) {
        for (auto resize : {&ResizeRGB24Nearest, &ResizeRGB24Linear}) {
            SCOPED_TRACE(std::to_string(s.srcWidth) + "x" + std::to_string(s.srcHeight) + " -> " +
                         std::to_string(s.dstWidth) + "x" + std::to_string(s.dstHeight) +
                         (resize == &ResizeRGB24Nearest ? " nearest" : " linear"));
            const int64_t live = ReadHeapRecord().liveBlocks;
            {
                ScopedHeapScript record(0, kRefuseAbove);
                uint8_t* image = s.nullImages ? nullptr : pixels;
                // Valid-looking steps: the call must fail on the sizes alone.
                EXPECT_EQ(resize(image, 12, s.srcWidth, s.srcHeight, image, 12, s.dstWidth,
                                 s.dstHeight),
                          0);
                const HeapRecord heap = ReadHeapRecord();
                if (s.nullImages) EXPECT_EQ(heap.allocations, 0) << "allocated for null images";
                for (std::size_t request : heap.requests) {
                    EXPECT_LE(static_cast<int64_t>(request),
                              LargestRequest(std::max(s.dstWidth, 1), std::max(s.dstHeight, 1)));
                }
            }
            EXPECT_EQ(ReadHeapRecord().liveBlocks, live);
        }
        for (auto convert : {&ConvertYUV420ToBGR, &ConvertYUV420ToRGB}) {
            const uint8_t* planes[3] = {pixels, pixels, pixels};
            if (s.nullImages) planes[0] = planes[1] = planes[2] = nullptr;
            const int32_t steps[3] = {0, 0, 0};
            // Steps are not checked, so only calls that must be refused
            // before any pixel is touched are safe to make here.
            if (!s.nullImages && s.dstWidth >= 0 && s.dstHeight >= 0) continue;
            EXPECT_EQ(convert(planes, steps, s.nullImages ? nullptr : pixels, 0, s.dstWidth,
                              s.dstHeight),
                      0);
        }
    }
}

// A destination of 46341 x 46341 (more pixels than 32 bits count): the
// record and work buffer are sized by the formulas, and with the work
// buffer refused the destination is never touched.
TEST_P(HostileSizes, HugeDestinationRequestsOnlyTheFormulaSizes) {
    ScopedTier forced(tier());
    uint8_t pixels[48] = {};
    for (auto resize : {&ResizeRGB24Nearest, &ResizeRGB24Linear}) {
        ScopedHeapScript failWorkBuffer(2, kRefuseAbove);
        EXPECT_EQ(resize(pixels, 12, 4, 4, pixels, 0, 46341, 46341), 0);
        const HeapRecord heap = ReadHeapRecord();
        ASSERT_EQ(heap.allocations, 2);
        for (std::size_t request : heap.requests) {
            EXPECT_LE(static_cast<int64_t>(request), LargestRequest(46341, 46341));
        }
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 48), std::vector<uint8_t>(48, 0));
    }
}

// A source of 46341 x 46341 pixels, 6.4 GB laid out in a sparse mapping
// (only the rows read cost memory), top-down and bottom-up, resized to a
// few pixels: exact against the reference, so no row offset wraps.
TEST_P(HostileSizes, SourcePastFourGigabytesResizesExactly) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
    ScopedTier forced(tier());
    const int32_t side = 46341;
    const int32_t step = 3 * side;
    const uint64_t bytes = uint64_t(step) * side;
    SparseMapping mapping(bytes);
    if (mapping.data() == nullptr) GTEST_SKIP() << "no sparse mapping of " << bytes << " bytes";
    for (bool bottomUp : {false, true}) {
        uint8_t* row0 = bottomUp ? mapping.data() + uint64_t(step) * (side - 1) : mapping.data();
        const int32_t srcStep = bottomUp ? -step : step;
        // Mark the last row and column so that a wrapped offset shows.
        for (int32_t r : {0, side / 2, side - 1}) {
            for (int32_t c : {0, side / 2, side - 1}) {
                uint8_t* p = row0 + int64_t(r) * srcStep + 3 * int64_t(c);
                p[0] = uint8_t(r * 7 + c);
                p[1] = uint8_t(r + 13 * c);
                p[2] = uint8_t(r ^ c);
            }
        }
        for (bool linear : {false, true}) {
            SCOPED_TRACE(std::string(linear ? "linear" : "nearest") + (bottomUp ? " bottom-up" : ""));
            std::vector<uint8_t> got(3 * 3 * 3, 0xA5), want(3 * 3 * 3, 0xA5);
            const int32_t ok =
                (linear ? ResizeRGB24Linear : ResizeRGB24Nearest)(row0, srcStep, side, side,
                                                                  got.data(), 9, 3, 3);
            ASSERT_EQ(ok, 1);
            if (linear) {
                const zelk::ref::LinearSourceImage source{row0, srcStep, side, side};
                zelk::ref::ResizeLinearReference(tier(), source, 3, 3, 0, 0, 3, 3, 1, want.data(), 9);
            } else {
                zelk::ref::ResizeNearestC3(row0, srcStep, side, side, want.data(), 9, 3, 3,
                                           zelk::ref::TierFusesNearestIndex(tier()));
            }
            EXPECT_EQ(got, want);
        }
    }
}

// Steps of 0 (every row on the same bytes), rows closer than their width
// (overlapping), and negative steps from row 0 at the lowest address (rows
// running backwards into memory before it): each call works, and the bytes
// are those of the reference writing its rows in order.
TEST_P(HostileSizes, OverlappingAndBackwardRowsWork) {
    ScopedTier forced(tier());
    struct StepCase {
        int32_t srcStep, dstStep;
    };
    const int32_t w = 9, h = 7, dw = 11, dh = 5;
    const StepCase cases[] = {{0, 0}, {3, 3}, {27, 6}, {-27, -33}, {0, -33}, {-3, 33}, {-30, 40}};
    for (const StepCase& s : cases) {
        for (bool linear : {false, true}) {
            SCOPED_TRACE("steps " + std::to_string(s.srcStep) + "/" + std::to_string(s.dstStep) +
                         (linear ? " linear" : " nearest"));
            // Room for every row on either side of row 0.
            const int32_t srcReach = std::abs(s.srcStep) * (h - 1);
            const int32_t dstReach = std::abs(s.dstStep) * (dh - 1);
            std::vector<uint8_t> src(2 * srcReach + 3 * w);
            Rng rng(s.srcStep * 31 + s.dstStep);
            rng.Fill(src.data(), src.size());
            // kMargin sentinel bytes on either side of everything the rows reach.
            const int32_t kMargin = 16;
            std::vector<uint8_t> got(2 * dstReach + 3 * dw + 2 * kMargin, 0xA5);
            std::vector<uint8_t> want = got;
            const uint8_t* src0 = src.data() + srcReach;
            const std::ptrdiff_t dst0 = kMargin + dstReach;
            const int32_t ok = (linear ? ResizeRGB24Linear : ResizeRGB24Nearest)(
                src0, s.srcStep, w, h, got.data() + dst0, s.dstStep, dw, dh);
            ASSERT_EQ(ok, 1);
            const int32_t lowest = int32_t(dst0) - dstReach * (s.dstStep < 0);
            const int32_t highest = int32_t(dst0) + dstReach * (s.dstStep > 0) + 3 * dw;
            for (int32_t i = 0; i < int32_t(got.size()); ++i) {
                if (i < lowest || i >= highest) ASSERT_EQ(got[i], 0xA5) << "wrote byte " << i;
            }
            // Destination rows that overlap each other hold whichever write
            // came last; only separate rows have defined bytes.
            if (std::abs(s.dstStep) < 3 * dw) continue;
            if (linear) {
                const zelk::ref::LinearSourceImage source{src0, s.srcStep, w, h};
                for (int32_t r = 0; r < dh; ++r) {
                    zelk::ref::ResizeLinearReference(tier(), source, dw, dh, 0, r, dw, 1, 1,
                                                     want.data() + dst0 + std::ptrdiff_t(r) * s.dstStep,
                                                     s.dstStep);
                }
            } else {
                std::vector<uint8_t> row(3 * dw * dh);
                zelk::ref::ResizeNearestC3(src0, s.srcStep, w, h, row.data(), 3 * dw, dw, dh,
                                           zelk::ref::TierFusesNearestIndex(tier()));
                for (int32_t r = 0; r < dh; ++r) {
                    std::memcpy(want.data() + dst0 + std::ptrdiff_t(r) * s.dstStep,
                                row.data() + 3 * dw * r, 3 * dw);
                }
            }
            EXPECT_EQ(got, want);
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(HostileSizes);

}  // namespace
