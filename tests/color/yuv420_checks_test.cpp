// The argument checks of both routines at every tier: which status each
// failing argument gives, in which order the checks run, and that nothing
// is written on an error.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tier_test.h"
#include "yuv420_harness.h"

namespace {

using zelk::StatusNullPointer;
using zelk::StatusOddSize;
using zelk::StatusOk;
using zelk::StatusSizeError;
using zelk::test::YuvOrder;

// kY, kU and kV must stay consecutive and in plane order, because the test takes missing - kY as
// the index of the entry to null: kV gives 2. kPlanes instead nulls the array pointer itself.
enum Missing { kNone, kPlanes, kDst, kY, kU, kV, kSteps };

struct CheckCase {
    const char* what;
    Missing missing;
    int32_t width, height;
    int32_t bgr, rgb;  // expected statuses
};

// The combined rows pin the order: the planes array and dst come first, then the sizes, then the
// plane entries and the steps. BGR judges the halved sizes, so width 1 becomes 0 and gives
// StatusSizeError even when U is null; RGB lets width 1 through, reaches the null check, and
// reports an odd size only after it.
const CheckCase kCases[] = {
    {"planes null", kPlanes, 4, 4, StatusNullPointer, StatusNullPointer},
    {"planes null before sizes", kPlanes, 0, -3, StatusNullPointer, StatusNullPointer},
    {"dst null", kDst, 4, 4, StatusNullPointer, StatusNullPointer},
    {"dst null before sizes", kDst, 0, 4, StatusNullPointer, StatusNullPointer},
    {"width 0", kNone, 0, 4, StatusSizeError, StatusSizeError},
    {"height 0", kNone, 4, 0, StatusSizeError, StatusSizeError},
    {"negative width", kNone, -4, 4, StatusSizeError, StatusSizeError},
    {"negative height", kNone, 4, -2, StatusSizeError, StatusSizeError},
    {"most negative sizes", kNone, INT32_MIN, INT32_MIN, StatusSizeError, StatusSizeError},
    {"width 1", kNone, 1, 4, StatusSizeError, StatusOddSize},
    {"height 1", kNone, 4, 1, StatusSizeError, StatusOddSize},
    {"one pixel", kNone, 1, 1, StatusSizeError, StatusOddSize},
    {"sizes before plane pointers", kY, 0, 4, StatusSizeError, StatusSizeError},
    {"Y plane null", kY, 4, 4, StatusNullPointer, StatusNullPointer},
    {"U plane null", kU, 4, 4, StatusNullPointer, StatusNullPointer},
    {"V plane null", kV, 4, 4, StatusNullPointer, StatusNullPointer},
    {"width 1 and U null", kU, 1, 4, StatusSizeError, StatusNullPointer},
    {"height 1 and V null", kV, 4, 1, StatusSizeError, StatusNullPointer},
    {"steps null", kSteps, 4, 4, StatusNullPointer, StatusNullPointer},
    {"width 1 and steps null", kSteps, 1, 4, StatusSizeError, StatusNullPointer},
    {"valid", kNone, 4, 4, StatusOk, StatusOk},
    {"odd width", kNone, 5, 4, StatusOddSize, StatusOddSize},
    {"odd height", kNone, 4, 3, StatusOddSize, StatusOddSize},
};

class Yuv420ChecksTest : public zelk::test::PerTierTest {};

TEST_P(Yuv420ChecksTest, StatusesInOrderAndNothingWrittenOnError) {
    // Planes big enough for a 5x4 image; the destination has room to spare
    // and is filled with the sentinel.
    std::vector<uint8_t> y(5 * 4, 60), u(3 * 2, 90), v(3 * 2, 200);
    const int32_t steps[3] = {5, 3, 3};
    for (YuvOrder order : {YuvOrder::Bgr, YuvOrder::Rgb}) {
        for (const CheckCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << zelk::test::OrderName(order) << ": " << c.what);
            std::vector<uint8_t> dst(3 * 5 * 4, zelk::test::kSentinel);
            // Rebuilt for every case, since the next step may null an entry.
            const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
            if (c.missing == kY || c.missing == kU || c.missing == kV) {
                planes[c.missing - kY] = nullptr;
            }
            // The destination step stays 15, the row of a 5-pixel image, so at width 4 the last 3
            // bytes of each row must keep the sentinel.
            const int32_t status = zelk::test::Yuv420Routine(order, tier())(
                c.missing == kPlanes ? nullptr : planes, c.missing == kSteps ? nullptr : steps,
                c.missing == kDst ? nullptr : dst.data(), 15, c.width, c.height);
            const int32_t expected = order == YuvOrder::Bgr ? c.bgr : c.rgb;
            EXPECT_EQ(status, expected);
            // Sizes below 2 hold no whole 2x2 block: RGB answers width 1 with StatusOddSize, yet
            // no byte may change.
            const bool converts = expected >= 0 && c.width >= 2 && c.height >= 2;
            for (size_t i = 0; i < dst.size(); ++i) {
                // Rounds the sizes down to even: width 5 covers 12 of the 15 row bytes. A negative
                // size wraps to a huge size_t here, but then converts is false and settles the
                // branch alone.
                const bool inRegion = i % 15 < 3 * size_t(c.width / 2 * 2) &&
                                      i / 15 < size_t(c.height / 2 * 2);
                if (!converts || !inRegion) {
                    ASSERT_EQ(dst[i], zelk::test::kSentinel) << "byte " << i;
                } else {
                    // Holds only while the constant samples 60, 90 and 200 convert to no byte
                    // equal to 0xA7; other sample values could break this check.
                    ASSERT_NE(dst[i], zelk::test::kSentinel) << "byte " << i;
                }
            }
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(Yuv420ChecksTest);

}  // namespace
