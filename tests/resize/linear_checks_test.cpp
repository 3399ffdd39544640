// The checks of the bilinear resize driver, in their order, at every tier:
// a failing call writes neither the destination nor the work buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "linear_test_helpers.h"
#include "tier_test.h"

namespace zelk {
namespace test {
namespace {

class LinearResizeChecks : public PerTierTest {};

// How the test alters a record after it was built: kValid leaves it alone, kNoMagic clears the
// magic, and the other two set a field that the bilinear driver refuses.
enum RecordState { kValid, kNoMagic, kAntialiasing, kNearestKind };

// One refused call. "negative width" shows the layering: its size is -4x4, its x is -1, its record
// has the nearest kind and its border is 8, yet StatusSizeError must come back because the size is
// checked before the other three.
struct CheckCase {
    const char* name;
    const char* nulls;  // null arguments: s src, d dst, p spec, b buffer
    RecordState record;
    // Valid offsets into the 10x8 destination run to 9,7: x = 10 or y = 8 is out of range, while
    // {9, 7} passes on to the record's mode check.
    ImagePoint offset;
    // A zero in either dimension wins over a negative in the other: {0, -4} gives
    // StatusNoOperation, not StatusSizeError.
    ImageSize size;
    // The low three bits hold the kind and bits 4 to 7 are side bits; bit 3 or anything from bit 8
    // up is an error, found before the kind is looked at, so 0x08 | 2 gives StatusBorderError
    // although kind 2 is itself unsupported.
    int32_t border;
    int32_t status;
};

// The record's destination is 10x8. Every case also fails the checks after
// the one it names, so only the order gives its status.
// clang-format off
const CheckCase kCheckCases[] = {
    {"null src", "s", kNoMagic, {-1, 0}, {0, 4}, 8, StatusNullPointer},
    {"null dst", "d", kNoMagic, {-1, 0}, {0, 4}, 8, StatusNullPointer},
    {"null spec", "p", kValid, {-1, 0}, {0, 4}, 8, StatusNullPointer},
    {"null buffer", "b", kNoMagic, {-1, 0}, {0, 4}, 8, StatusNullPointer},
    {"zero width, no record", "", kNoMagic, {-1, 0}, {0, -4}, 8, StatusNoOperation},
    {"zero height, no record", "", kNoMagic, {-1, 0}, {-4, 0}, 8, StatusNoOperation},
    {"no magic, negative size", "", kNoMagic, {-1, 0}, {-4, 4}, 8, StatusContextMismatch},
    {"negative width", "", kNearestKind, {-1, 0}, {-4, 4}, 8, StatusSizeError},
    {"negative height", "", kNearestKind, {0, -1}, {4, -4}, 8, StatusSizeError},
    {"negative x", "", kNearestKind, {-1, 0}, {4, 4}, 8, StatusOutOfRange},
    {"negative y", "", kNearestKind, {0, -1}, {4, 4}, 8, StatusOutOfRange},
    {"x at the width", "", kAntialiasing, {10, 0}, {4, 4}, 8, StatusOutOfRange},
    {"y at the height", "", kAntialiasing, {0, 8}, {4, 4}, 8, StatusOutOfRange},
    {"antialiasing record", "", kAntialiasing, {9, 7}, {4, 4}, 8, StatusModeUnsupported},
    {"nearest record", "", kNearestKind, {0, 0}, {4, 4}, 0x100, StatusModeUnsupported},
    {"bit 3 before the kind", "", kValid, {0, 0}, {4, 4}, 0x08 | 2, StatusBorderError},
    {"bit 8", "", kValid, {0, 0}, {4, 4}, 0x101, StatusBorderError},
    {"sign bit", "", kValid, {0, 0}, {4, 4}, int32_t(0x80000001u), StatusBorderError},
    {"kind 0", "", kValid, {0, 0}, {4, 4}, 0xF0, StatusModeUnsupported},
    {"kind 2", "", kValid, {0, 0}, {4, 4}, 2, StatusModeUnsupported},
    {"kind 3", "", kValid, {0, 0}, {4, 4}, 3, StatusModeUnsupported},
    {"kind 4", "", kValid, {0, 0}, {4, 4}, 4, StatusModeUnsupported},
    {"kind 5", "", kValid, {0, 0}, {4, 4}, 5, StatusModeUnsupported},
    {"kind 7 with side bits", "", kValid, {0, 0}, {4, 4}, 7 | 0x30, StatusModeUnsupported},
};
// clang-format on

bool Null(const CheckCase& c, char argument) { return std::strchr(c.nulls, argument) != nullptr; }

TEST_P(LinearResizeChecks, FailFirstCheckInOrderAndWriteNothing) {
    Rng rng(0x77u);
    PackedImage src = PaddedImage(6, 5, 0, false);
    src.FillPixels(&rng);
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        TestRecord r;
        // Built anew for each case, since the edits below would otherwise carry over into the next
        // one.
        BuildRecord(&r, InterpolationLinear, tier(), ImageSize{6, 5}, ImageSize{10, 8}, 7);
        ASSERT_EQ(r.status, StatusOk);
        ResizeSpec* s = LocateResizeSpec(r.block);
        // Edited in place after a successful build, so the resize call is what meets the bad
        // field, not the initialiser.
        if (c.record == kNoMagic) s->magic = 0;
        if (c.record == kAntialiasing) s->antialiasing = 1;
        if (c.record == kNearestKind) s->kind = InterpolationNearest;
        TestCanvas canvas;
        canvas.Reset(10, 8, kSentinel);
        // Copies the whole storage, not just the 10x8 region, so a stray write elsewhere in it
        // also shows.
        const std::vector<uint8_t> untouched = canvas.storage;
        std::vector<uint8_t> buffer(4096, 0xEE);
        // The border value is null in every case, yet only the four arguments named in nulls may
        // lead to StatusNullPointer.
        const int32_t status = kResizeLinearC3Table[tier()](
            Null(c, 's') ? nullptr : src.row0(), src.step, Null(c, 'd') ? nullptr : canvas.origin,
            canvas.step, c.offset, c.size, c.border, nullptr, Null(c, 'p') ? nullptr : r.block,
            Null(c, 'b') ? nullptr : buffer.data());
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(canvas.storage, untouched);
        EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0xEE));
    }
}

// Every accepted border form writes the whole region; the border value is
// never read.
TEST_P(LinearResizeChecks, AcceptedBorders) {
    Rng rng(0x78u);
    PackedImage src = PaddedImage(6, 5, 0, false, 1);
    src.FillPixels(&rng);
    TestRecord r;
    BuildRecord(&r, InterpolationLinear, tier(), ImageSize{6, 5}, ImageSize{10, 8});
    // Not null, but an address in the lowest page, which is normally unmapped, so reading it would
    // crash the test.
    const uint8_t* poisonedValue = reinterpret_cast<const uint8_t*>(uintptr_t(16));
    // Kind 1 with no side bits, with each of the four alone and with all of them, then kind 6 with
    // none, one and all.
    for (int32_t border : {1, 0x11, 0x21, 0x41, 0x81, 0xF1, 6, 0x16, 0xF6}) {
        TestCanvas canvas;
        canvas.Reset(10, 8, kSentinel);
        // Sized by the record for the full region, as a caller would do it.
        std::vector<uint8_t> buffer(LinearBufferSize(r.block, ImageSize{10, 8}));
        EXPECT_EQ(kResizeLinearC3Table[tier()](src.row0(), src.step, canvas.origin, canvas.step,
                                               ImagePoint{0, 0}, ImageSize{10, 8}, border,
                                               poisonedValue, r.block, buffer.data()),
                  StatusOk)
            << "border 0x" << std::hex << border;
        // The canvas is not passed here, so the call above is checked by its status and this one
        // compares the pixels for the same border.
        EXPECT_TRUE(
            MatchesReference(tier(), src.Source(), r, ImagePoint{0, 0}, ImageSize{10, 8}, border))
            << "border 0x" << std::hex << border;
    }
}

ZELK_INSTANTIATE_PER_TIER(LinearResizeChecks);

}  // namespace
}  // namespace test
}  // namespace zelk
