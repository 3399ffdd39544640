// The conversion exports through the real probe: their pixels are those of
// the tier the probe selects on this processor, and every status other
// than success comes back as 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZelkImageUtils.h"
#include "guarded_memory.h"
#include "random.h"
#include "reference_yuv.h"
#include "tiers.h"

namespace {

using zelk::ref::YuvOrder;
using zelk::test::GuardedImage;
using zelk::test::GuardSide;

// Compares whole destination blocks, byte for byte, with a reference conversion. Frame fills its
// destination with this byte and Expected starts from the same fill, so row padding and pixels
// left unconverted must still hold it after the call.
constexpr uint8_t kSentinel = 0x5C;

// Both exports fit this one pointer type, so a single test body serves both orders; ZELK_CALL
// keeps the calling convention part of the type.
typedef int32_t(ZELK_CALL* ConvertExport)(const uint8_t* const planes[3], const int32_t steps[3],
                                          uint8_t* dst, int32_t dstStep, int32_t width,
                                          int32_t height);

ConvertExport ExportOf(YuvOrder order) {
    return order == YuvOrder::Bgr ? ConvertYUV420ToBGR : ConvertYUV420ToRGB;
}

// A whole image in guarded memory; `down` stores every plane and the
// destination bottom-up.
struct Frame {
    // Chroma sizes round up: a 5x4 image has 3x2 chroma planes. The steps differ per plane, here
    // 8, 3 and 6 bytes, so a step applied to the wrong plane moves the reads. The destination step
    // adds 5 bytes to 3 * width.
    Frame(int32_t width, int32_t height, bool down, GuardSide side, uint64_t seed)
        : y(width, height, down ? -(width + 3) : width + 3, side),
          u((width + 1) / 2, (height + 1) / 2, down ? -(width + 1) / 2 : (width + 1) / 2, side),
          v((width + 1) / 2, (height + 1) / 2, down ? -(width + 7) / 2 : (width + 7) / 2, side),
          dst(3 * width, height, down ? -(3 * width + 5) : 3 * width + 5, side) {
        zelk::test::Rng rng(seed);
        // Fills whole blocks, padding included, from a fixed seed, so a failing frame can be
        // reproduced.
        for (GuardedImage* plane : {&y, &u, &v}) rng.Fill(plane->block(), plane->blockSize());
        std::memset(dst.block(), kSentinel, dst.blockSize());
        planes[0] = y.row0();
        planes[1] = u.row0();
        planes[2] = v.row0();
        steps[0] = y.step();
        steps[1] = u.step();
        steps[2] = v.step();
    }

    // The destination block the host tier should leave.
    std::vector<uint8_t> Expected(YuvOrder order) const {
        // The reference writes at the same distance from the block start as row0 has in dst, which
        // keeps the two blocks comparable for negative steps too.
        std::vector<uint8_t> out(dst.blockSize(), kSentinel);
        zelk::ref::ConvertYuv420(order, zelk::ref::TierArithmetic(zelk::test::HostTier(), order),
                                 planes, steps, out.data() + (dst.row0() - dst.block()),
                                 dst.step(), dst.rowBytes() / 3, dst.rows());
        return out;
    }

    // Covers the padding between rows as well as the pixels; expected must be as long as the
    // destination block.
    bool DstEquals(const std::vector<uint8_t>& expected) const {
        return std::memcmp(dst.block(), expected.data(), expected.size()) == 0;
    }

    GuardedImage y, u, v, dst;
    // Point into y, u and v, so they are valid only while this frame lives.
    const uint8_t* planes[3];
    int32_t steps[3];
};

struct ExportCase {
    int32_t width, height;
    bool down;
    // The export's return value, 1 or 0. A 0 here does not mean an untouched destination: the
    // pixels are compared either way.
    int32_t result;
};

// Sizes that reach whole groups, leftover blocks and both together; odd
// sizes convert their even part and still report failure.
const ExportCase kCases[] = {
    {2, 2, false, 1},   {16, 4, false, 1}, {18, 6, true, 1},   {46, 10, false, 1},
    {64, 8, true, 1},   {31, 5, false, 0}, {5, 4, true, 0},    {4, 3, false, 0},
    {1920, 36, false, 1}, {1917, 35, true, 0},
};

class ConvertExportsTest : public ::testing::TestWithParam<YuvOrder> {};

TEST_P(ConvertExportsTest, MatchTheReferenceOfTheSelectedTier) {
    uint64_t seed = 77;
    for (const ExportCase& c : kCases) {
        // Ten cases on two sides make 20 frames, with seeds 78 to 97.
        for (GuardSide side : {GuardSide::End, GuardSide::Start}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height
                                            << (c.down ? " bottom-up" : ""));
            Frame frame(c.width, c.height, c.down, side, ++seed);
            const std::vector<uint8_t> expected = frame.Expected(GetParam());
            EXPECT_EQ(ExportOf(GetParam())(frame.planes, frame.steps, frame.dst.row0(),
                                           frame.dst.step(), c.width, c.height),
                      c.result);
            EXPECT_TRUE(frame.DstEquals(expected)) << "tier " << zelk::test::HostTier();
        }
    }
}

// One frame serves all the calls, since none may write; the single comparison at the end covers
// them together.
TEST_P(ConvertExportsTest, FailuresWriteNothing) {
    Frame frame(8, 4, false, GuardSide::End, 5);
    const std::vector<uint8_t> untouched(frame.dst.blockSize(), kSentinel);
    const ConvertExport convert = ExportOf(GetParam());
    // Each call spoils one argument and keeps the rest valid, so the 0 can be traced to that
    // argument.
    EXPECT_EQ(convert(frame.planes, frame.steps, nullptr, frame.dst.step(), 8, 4), 0);
    EXPECT_EQ(convert(nullptr, frame.steps, frame.dst.row0(), frame.dst.step(), 8, 4), 0);
    EXPECT_EQ(convert(frame.planes, frame.steps, frame.dst.row0(), frame.dst.step(), 0, 4), 0);
    EXPECT_EQ(convert(frame.planes, frame.steps, frame.dst.row0(), frame.dst.step(), 8, -2), 0);
    // One pixel wide: BGR refuses the size, RGB converts nothing.
    EXPECT_EQ(convert(frame.planes, frame.steps, frame.dst.row0(), frame.dst.step(), 1, 4), 0);
    EXPECT_TRUE(frame.DstEquals(untouched));
}

INSTANTIATE_TEST_SUITE_P(Orders, ConvertExportsTest,
                         ::testing::Values(YuvOrder::Bgr, YuvOrder::Rgb),
                         [](const ::testing::TestParamInfo<YuvOrder>& info) {
                             // Becomes the test name's suffix, which must be unique and
                             // alphanumeric.
                             return info.param == YuvOrder::Bgr ? "Bgr" : "Rgb";
                         });

}  // namespace
