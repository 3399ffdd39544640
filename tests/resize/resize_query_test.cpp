/*
 * Checks the two size queries of the resize, one for the record and one for the work buffer,
 * through the tables of the tier under test. Each test walks a list of cases with an expected
 * status and, on success, an exact size. Outputs are preset to a marker value, so a refused query
 * that still wrote something is noticed. The buffer query gets hand-made headers instead of built
 * records, which allows destinations far too large to build here and headers damaged on purpose.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/dispatch.h"
#include "resize/resize_spec.h"
#include "tier_test.h"

namespace {

using zelk::ImageSize;
using zelk::ResizeSpec;

// Lies above 2^31, while accepted sizes stay below it, so no valid result can be mistaken for it.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

// The buffer query reads only the header: a record with just the fields it
// looks at, placed at the first 64-byte boundary after `shift` bytes.
class HeaderOnlyRecord {
public:
    // The 128 spare bytes cover a shift of up to 63 plus up to 63 more to reach the boundary. The
    // zero fill leaves each field not set below at 0, the table pointers included.
    HeaderOnlyRecord(int32_t kind, int32_t verticalRadius, ImageSize dst, size_t shift = 0)
        : block_(sizeof(ResizeSpec) + 128, 0), shift_(shift) {
        ResizeSpec& r = *zelk::LocateResizeSpec(spec());
        r.magic = zelk::kResizeSpecMagic;
        r.kind = kind;
        r.horizontalRadius = verticalRadius;
        r.verticalRadius = verticalRadius;
        r.horizontalMap.dstLength = dst.width;
        r.verticalMap.dstLength = dst.height;
    }
    uint8_t* spec() { return block_.data() + shift_; }
    ResizeSpec& record() { return *zelk::LocateResizeSpec(spec()); }

private:
    std::vector<uint8_t> block_;
    size_t shift_;
};

// Both helpers pass their pointers through unchanged and return the raw status, so tests can hand
// in null and compare refusals.
class ResizeQueryTest : public zelk::test::PerTierTest {
protected:
    int32_t Sizes(ImageSize src, ImageSize dst, int32_t kind, int32_t antialiasing,
                  uint32_t* specSize, uint32_t* setupSize) const {
        return zelk::kQueryResizeSizesTable[tier()](src, dst, kind, antialiasing, specSize,
                                                    setupSize);
    }
    int32_t BufferSize(const uint8_t* spec, ImageSize region, int32_t channels,
                       uint32_t* size) const {
        return zelk::kQueryResizeBufferSizeTable[tier()](spec, region, channels, size);
    }
};

TEST_P(ResizeQueryTest, RecordSizesOfWorkedExamples) {
    // Each destination length is rounded up to a multiple of 32 entries, and an entry takes 4
    // bytes for nearest and 8 for linear. So 240 rows count as 256 and 33 columns as 64. The limit
    // case gives 4 * (536870816 + 32) + 244 = 2147483636, which is 12 below 2^31.
    const struct {
        ImageSize src, dst;
        int32_t kind;
        uint32_t specSize;
    } cases[] = {
        {{640, 480}, {320, 240}, zelk::InterpolationNearest, 2548},  // 4 * (320 + 256) + 244
        {{640, 480}, {320, 240}, zelk::InterpolationLinear, 4852},   // 8 * 576 + 244
        {{640, 480}, {1, 1}, zelk::InterpolationNearest, 500},       // 4 * (32 + 32) + 244
        {{640, 480}, {1, 1}, zelk::InterpolationLinear, 756},
        {{1, 1}, {33, 64}, zelk::InterpolationNearest, 4 * (64 + 64) + 244},
        {{1, 7}, {5, 5}, zelk::InterpolationNearest, 500},
        // The largest destinations whose records stay below 2^31 bytes.
        {{2, 2}, {536870816, 1}, zelk::InterpolationNearest, 2147483636u},
        {{2, 2}, {1, 268435392}, zelk::InterpolationLinear, 2147483636u},
    };
    for (const auto& c : cases) {
        uint32_t specSize = kUntouched;
        uint32_t setupSize = kUntouched;
        EXPECT_EQ(Sizes(c.src, c.dst, c.kind, 0, &specSize, &setupSize), zelk::StatusOk);
        EXPECT_EQ(specSize, c.specSize) << c.dst.width << "x" << c.dst.height << " kind " << c.kind;
        EXPECT_EQ(setupSize, 64u);
    }
}

TEST_P(ResizeQueryTest, RecordSizeChecksInOrderAndWriteNothing) {
    // The order is null pointer, zero length, negative length, unknown kind, unsupported mode, and
    // then the sizes that depend on the kind. Rows with two errors show which wins: {-4, 4} with
    // kind 3 reports the size, and kind -1 with antialiasing reports the kind. In the last rows
    // one more entry than the largest accepted length adds a further 32: 4 * (536870848 + 32) +
    // 244 passes 2^31.
    const struct {
        ImageSize src, dst;
        int32_t kind, antialiasing;
        bool nullSpecSize, nullSetupSize;
        int32_t status;
    } cases[] = {
        {{0, 0}, {0, 0}, 3, 0, true, false, zelk::StatusNullPointer},
        {{4, 4}, {2, 2}, 1, 0, false, true, zelk::StatusNullPointer},
        {{0, -4}, {2, 2}, 3, 1, false, false, zelk::StatusNoOperation},
        {{4, 0}, {2, 2}, 1, 0, false, false, zelk::StatusNoOperation},
        {{4, 4}, {-2, 0}, 0, 0, false, false, zelk::StatusNoOperation},
        {{4, 4}, {2, 0}, 2, 0, false, false, zelk::StatusNoOperation},
        {{-4, 4}, {2, 2}, 3, 0, false, false, zelk::StatusSizeError},
        {{4, 4}, {2, INT32_MIN}, 1, 0, false, false, zelk::StatusSizeError},
        {{4, 4}, {2, 2}, 3, 0, false, false, zelk::StatusInterpolationError},
        {{4, 4}, {2, 2}, -1, 1, false, false, zelk::StatusInterpolationError},
        {{4, 4}, {2, 2}, 7, 0, false, false, zelk::StatusInterpolationError},
        {{1, 1}, {2, 2}, 1, 1, false, false, zelk::StatusModeUnsupported},
        {{1, 1}, {2, 2}, 8, 1, false, false, zelk::StatusModeUnsupported},
        {{1, 1}, {2, 2}, 0, 0, false, false, zelk::StatusModeUnsupported},
        {{1, 4}, {2, 2}, 2, 1, false, false, zelk::StatusSizeError},
        {{4, 1}, {2, 2}, 2, 0, false, false, zelk::StatusSizeError},
        {{4, 4}, {INT32_MAX, 2}, 1, 0, false, false, zelk::StatusSizeError},
        {{4, 4}, {INT32_MAX, 2}, 2, 0, false, false, zelk::StatusSizeError},
        {{4, 4}, {2, 536870817}, 1, 0, false, false, zelk::StatusSizeError},
        {{4, 4}, {268435393, 1}, 2, 0, false, false, zelk::StatusSizeError},
    };
    for (const auto& c : cases) {
        uint32_t specSize = kUntouched;
        uint32_t setupSize = kUntouched;
        EXPECT_EQ(Sizes(c.src, c.dst, c.kind, c.antialiasing, c.nullSpecSize ? nullptr : &specSize,
                        c.nullSetupSize ? nullptr : &setupSize),
                  c.status)
            << "case " << (&c - cases);
        // Both outputs are checked even when only one pointer was null, so the valid one must not
        // be filled before the refusal.
        EXPECT_EQ(specSize, kUntouched) << "case " << (&c - cases);
        EXPECT_EQ(setupSize, kUntouched) << "case " << (&c - cases);
    }
}

TEST_P(ResizeQueryTest, SourceEntersOnlyThroughTheChecks) {
    uint32_t specSize = 0;
    uint32_t setupSize = 0;
    // Nearest takes a one-pixel source that linear refuses; kinds the
    // library does not build are accepted.
    EXPECT_EQ(Sizes({1, 1}, {320, 240}, 1, 0, &specSize, &setupSize), zelk::StatusOk);
    // The same size as for a 640x480 source: the record grows with the destination alone.
    EXPECT_EQ(specSize, 2548u);
    EXPECT_EQ(Sizes({INT32_MAX, INT32_MAX}, {320, 240}, 2, 0, &specSize, &setupSize),
              zelk::StatusOk);
    EXPECT_EQ(specSize, 4852u);
    for (int32_t kind : {6, 16}) {
        EXPECT_EQ(Sizes({4, 4}, {2, 2}, kind, 0, &specSize, &setupSize), zelk::StatusOk);
    }
    // Antialiasing is accepted for linear, while the checks above refuse it for nearest.
    EXPECT_EQ(Sizes({4, 4}, {2, 2}, 2, 1, &specSize, &setupSize), zelk::StatusOk);
}

TEST_P(ResizeQueryTest, WorkBufferSizesOfWorkedExamples) {
    // Nearest needs align32(4 * width) + align32(4 * height) + 64, whatever the channel count: 416
    // + 224 + 64 = 704 for 100x50. Linear adds two rows of align32(4 * width * channels), so 3
    // channels add 2 * 1216. A region past the destination is clipped first, which is why 120x50
    // gives the same 3136 as 100x50, with the truncated status.
    const struct {
        int32_t kind, radius;
        ImageSize dst, region;
        int32_t channels;
        uint32_t size;
        int32_t status;
    } cases[] = {
        // 416 + 224 + 2 * 1216 + 64
        {2, 1, {100, 50}, {100, 50}, 3, 3136, zelk::StatusOk},
        {2, 1, {100, 50}, {120, 50}, 3, 3136, zelk::StatusSizeTruncated},
        {2, 1, {100, 50}, {100, 51}, 3, 3136, zelk::StatusSizeTruncated},
        {2, 1, {100, 50}, {10, 5}, 3, 64 + 32 + 2 * 128 + 64, zelk::StatusOk},
        {2, 1, {100, 50}, {100, 50}, 1, 416 + 224 + 2 * 416 + 64, zelk::StatusOk},
        {2, 1, {100, 50}, {100, 50}, 4, 416 + 224 + 2 * 1600 + 64, zelk::StatusOk},
        {1, 0, {100, 50}, {100, 50}, 3, 704, zelk::StatusOk},
        {1, 0, {100, 50}, {INT32_MAX, INT32_MAX}, 3, 704, zelk::StatusSizeTruncated},
        {1, 0, {1, 1}, {1, 1}, 4, 32 + 32 + 64, zelk::StatusOk},
        // The largest nearest buffer below 2^31 bytes.
        {1, 0, {536870880, 1}, {536870880, 1}, 3, 2147483616u, zelk::StatusOk},
    };
    // The shifts move the pointer handed to the query off the boundary; neither the size nor the
    // status may depend on that.
    for (size_t shift : {size_t(0), size_t(17), size_t(63)}) {
        for (const auto& c : cases) {
            HeaderOnlyRecord record(c.kind, c.radius, c.dst, shift);
            uint32_t size = kUntouched;
            EXPECT_EQ(BufferSize(record.spec(), c.region, c.channels, &size), c.status)
                << "case " << (&c - cases);
            EXPECT_EQ(size, c.size) << "case " << (&c - cases) << " shift " << shift;
        }
    }
}

TEST_P(ResizeQueryTest, WorkBufferChecksInOrderAndWriteNothing) {
    enum Spec { Good, Null, Empty, BadMagic, KindZero };
    // The order is null pointer, zero region, wrong record, channel count, negative region,
    // unsupported kind. The channel count comes before the sign of the region: {-5, 5} with 2
    // channels reports the channels. Counts of 2, 0 and -3 are refused, while 1, 3 and 4 pass.
    const struct {
        Spec spec;
        bool nullSize;
        ImageSize region;
        int32_t channels;
        int32_t status;
    } cases[] = {
        {Null, false, {0, 0}, 2, zelk::StatusNullPointer},
        {Good, true, {5, 5}, 3, zelk::StatusNullPointer},
        {Empty, false, {0, -5}, 2, zelk::StatusNoOperation},
        {Good, false, {5, 0}, 3, zelk::StatusNoOperation},
        {Empty, false, {-5, 5}, 2, zelk::StatusContextMismatch},
        {BadMagic, false, {5, 5}, 3, zelk::StatusContextMismatch},
        {Good, false, {-5, 5}, 2, zelk::StatusChannelCountError},
        {KindZero, false, {5, 5}, 0, zelk::StatusChannelCountError},
        {Good, false, {5, 5}, -3, zelk::StatusChannelCountError},
        {KindZero, false, {5, -5}, 3, zelk::StatusSizeError},
        {Good, false, {INT32_MIN, 5}, 4, zelk::StatusSizeError},
        {KindZero, false, {5, 5}, 1, zelk::StatusModeUnsupported},
    };
    for (const auto& c : cases) {
        HeaderOnlyRecord record(zelk::InterpolationNearest, 0, {10, 10});
        std::vector<uint8_t> empty(256, 0);
        // Flipping a single bit is enough for the record to be rejected.
        if (c.spec == BadMagic) record.record().magic ^= 0x100;
        // The magic stays valid, so this record passes the context check and fails only at the
        // last one, after channels and region.
        if (c.spec == KindZero) record.record().kind = 0;
        const uint8_t* spec = c.spec == Null ? nullptr
                              : c.spec == Empty ? empty.data()
                                                : record.spec();
        uint32_t size = kUntouched;
        EXPECT_EQ(BufferSize(spec, c.region, c.channels, c.nullSize ? nullptr : &size), c.status)
            << "case " << (&c - cases);
        EXPECT_EQ(size, kUntouched) << "case " << (&c - cases);
    }
}

TEST_P(ResizeQueryTest, WorkBuffersOf2GiBOrMoreAreRefused) {
    // The first case reaches 2^31 exactly, one column past the largest accepted width. In the
    // third, align32(12 * 178956971) = 2147483680 doubles to 4294967360, which 32-bit arithmetic
    // would wrap to 64; the total would then look small enough to accept. The last totals about
    // 2.8 * 10^9, which fits in uint32_t but is still past the limit.
    const struct {
        int32_t kind, radius;
        ImageSize dst;
    } cases[] = {
        {1, 0, {536870881, 1}},  // align32(4w) = 2^31 - 96, plus 32 + 64
        {1, 0, {268435456, 268435456}},
        {2, 1, {178956971, 1}},  // 2 * align32(12w) alone passes 2^32
        {2, 1, {100000000, 2}},
    };
    for (const auto& c : cases) {
        HeaderOnlyRecord record(c.kind, c.radius, c.dst);
        uint32_t size = kUntouched;
        // The region equals the destination, so nothing is clipped and the full size is what gets
        // refused.
        EXPECT_EQ(BufferSize(record.spec(), c.dst, 3, &size), zelk::StatusSizeError)
            << c.dst.width;
        EXPECT_EQ(size, kUntouched);
    }
}

// TEST_P bodies run only once they are instantiated, so this line is what gives the tests above
// their tiers.
ZELK_INSTANTIATE_PER_TIER(ResizeQueryTest);

}  // namespace
