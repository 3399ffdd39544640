/*
 * Runs the nearest-neighbour resize of each tier through the dispatch tables and compares the
 * bytes it writes with those of a reference implementation. A call takes three steps in order:
 * build a record for the two image sizes, query the work buffer for the region asked for, then
 * resize with the source pointer at the pixel under the region's corner. Packed images prefilled
 * with one byte show stray writes as differences; guarded blocks turn an access past their guarded
 * end into a fault. The later tests cover the choice of store, the buffer size, the order of
 * argument checks and the clipping of large requests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/dispatch.h"
#include "guarded_memory.h"
#include "nearest_fixture.h"
#include "random.h"
#include "reference_nearest.h"
#include "scoped_setting.h"
#include "tier_test.h"

namespace {

using zelk::ImagePoint;
using zelk::ImageSize;
using zelk::InterpolationNearest;
using zelk::StatusOk;
using zelk::test::BuildRecord;
using zelk::test::GuardedBlock;
using zelk::test::GuardedImage;
using zelk::test::GuardSide;
using zelk::test::PackedImage;
using zelk::test::TestRecord;

// Fills destinations before a call. Random source pixels can hold this value too, so finding it
// inside a row does not prove that the byte was left alone.
constexpr uint8_t kSentinel = 0xA7;

class NearestResizeTest : public zelk::test::NearestTierTest {
protected:
    // Whole-image call; returns its status.
    int32_t ResizeWhole(PackedImage& src, PackedImage& dst) const {
        // EXPECT rather than ASSERT, here and in other value-returning helpers: a fatal assertion
        // returns without a value and compiles only in a void function.
        TestRecord record;
        EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {src.width, src.height},
                              {dst.width, dst.height}),
                  StatusOk);
        // The region is the whole destination, so one buffer of this size serves the single call
        // below.
        std::vector<uint8_t> buffer =
            zelk::test::NearestWorkBuffer(tier(), record.block, {dst.width, dst.height});
        return Resize(src.row0(), src.step, dst.row0(), dst.step, {0, 0},
                      {dst.width, dst.height}, record.block, buffer.data());
    }

    // Both destinations get the same geometry and the same fill, and the reference writes only one
    // of them. Comparing the complete byte vectors therefore catches wrong pixels and writes
    // between rows at once. A failed assertion leaves this helper only, so a caller's loop goes on
    // with its next image.
    void ExpectMatchesReference(PackedImage& src, int32_t dstWidth, int32_t dstHeight,
                                int32_t dstStep) const {
        PackedImage dst(dstWidth, dstHeight, dstStep, kSentinel);
        PackedImage expected(dstWidth, dstHeight, dstStep, kSentinel);
        ASSERT_EQ(ResizeWhole(src, dst), zelk::StatusOk);
        // fused() makes the reference compute its source indices with the same formula as the
        // tier; the two formulas may round differently where a coordinate is close to a boundary.
        zelk::ref::ResizeNearestC3(src.row0(), src.step, src.width, src.height, expected.row0(),
                                   expected.step, dstWidth, dstHeight, fused());
        // Pixels and the untouched padding alike.
        ASSERT_EQ(dst.bytes, expected.bytes)
            << src.width << "x" << src.height << " step " << src.step << " -> " << dstWidth
            << "x" << dstHeight << " step " << dstStep;
    }
};

PackedImage RandomImage(zelk::test::Rng& rng, int32_t width, int32_t height, int32_t step) {
    // The random bytes go into the padding as well as the pixels, so a kernel that took a pixel
    // from the padding would be likely to give a wrong result.
    PackedImage image(width, height, step, 0);
    rng.Fill(image.bytes.data(), image.bytes.size());
    return image;
}

// A step of at least a row, sometimes with padding, sometimes bottom-up.
int32_t RandomStep(zelk::test::Rng& rng, int32_t width, bool bottomUp) {
    // The padding need not be a multiple of the pixel size or of a vector's width, so successive
    // rows can start at quite different alignments. For width 5 the step is 15 or slightly more.
    const int32_t step = 3 * width + (rng.Range(0, 1) ? rng.Range(1, 13) : 0);
    // With a negative step row 0 lies at the highest address and each later row below it.
    return bottomUp ? -step : step;
}

TEST_P(NearestResizeTest, WorkedExamples) {
    zelk::test::Rng rng(7);
    // 4x4 to 2x2: destination (i, j) is source (2i, 2j).
    PackedImage src4 = RandomImage(rng, 4, 4, 12);
    PackedImage dst2(2, 2, 6, kSentinel);
    // Here destination pixel (1, 1) must be source pixel (2, 2), and source rows and columns 1 and
    // 3 go unused.
    ASSERT_EQ(ResizeWhole(src4, dst2), zelk::StatusOk);
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            EXPECT_EQ(std::memcmp(dst2.pixel(i, j), src4.pixel(2 * i, 2 * j), 3), 0) << i << j;
        }
    }
    // 2x2 to 4x4: each source pixel fills a 2x2 block.
    PackedImage src2 = RandomImage(rng, 2, 2, 6);
    PackedImage dst4(4, 4, 12, kSentinel);
    ASSERT_EQ(ResizeWhole(src2, dst4), zelk::StatusOk);
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t j = 0; j < 4; ++j) {
            // The integer halves send destination rows 0 and 1 to source row 0, and rows 2 and 3
            // to source row 1; columns go the same way.
            EXPECT_EQ(std::memcmp(dst4.pixel(i, j), src2.pixel(i / 2, j / 2), 3), 0) << i << j;
        }
    }
    // 1x1 to anything: every pixel is the one source pixel.
    PackedImage one = RandomImage(rng, 1, 1, 3);
    // A row has 111 bytes of pixels in a step of 113, which leaves two bytes of padding between
    // rows.
    PackedImage filled(37, 5, 3 * 37 + 2, kSentinel);
    ASSERT_EQ(ResizeWhole(one, filled), zelk::StatusOk);
    for (int32_t i = 0; i < 5; ++i) {
        for (int32_t j = 0; j < 37; ++j) ASSERT_EQ(std::memcmp(filled.pixel(i, j), one.row0(), 3), 0);
        // Column 37 is one past the last, so this is the first padding byte. The last row is left
        // out because no further row follows its padding.
        if (i < 4) EXPECT_EQ(filled.pixel(i, 37)[0], kSentinel);  // the padding
    }
    // Equal sizes: an exact copy of every row.
    PackedImage same = RandomImage(rng, 29, 6, 90);
    // A row is 87 bytes, the source step 90 and the destination step -88. The steps differ in size
    // and in sign, so the image cannot be copied as one block even though the sizes are equal.
    PackedImage copy(29, 6, -88, kSentinel);
    ASSERT_EQ(ResizeWhole(same, copy), zelk::StatusOk);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(std::memcmp(copy.pixel(i, 0), same.pixel(i, 0), 87), 0);
}

TEST_P(NearestResizeTest, MatchesTheReferenceOnRandomImagesAndSteps) {
    // The seed depends on the tier, so tiers get different images, while a rerun of one tier
    // repeats the same sequence.
    zelk::test::Rng rng(0xC0FFEEu + tier());
    for (int round = 0; round < 400; ++round) {
        const int32_t sw = rng.Range(1, 70);
        const int32_t sh = rng.Range(1, 40);
        const int32_t dw = rng.Range(1, 90);
        const int32_t dh = rng.Range(1, 40);
        // Bit 0 of the round turns the source bottom-up and bit 1, below, the destination, so four
        // successive rounds go through all four pairings.
        PackedImage src = RandomImage(rng, sw, sh, RandomStep(rng, sw, round & 1));
        ExpectMatchesReference(src, dw, dh, RandomStep(rng, dw, round & 2));
    }
}

TEST_P(NearestResizeTest, MatchesTheReferenceOnCommonVideoSizes) {
    zelk::test::Rng rng(11);
    // The last pair reduces 1000 columns to one while it enlarges 3 rows to 1000, so both
    // directions of scaling meet in one call.
    const ImageSize sizes[][2] = {{{1920, 1080}, {1280, 720}}, {{1280, 720}, {1920, 1080}},
                                  {{640, 480}, {320, 240}},    {{352, 288}, {1024, 768}},
                                  {{1000, 3}, {1, 1000}}};
    for (const auto& s : sizes) {
        PackedImage src = RandomImage(rng, s[0].width, s[0].height, 3 * s[0].width);
        // Four bytes of padding move each row against the 16-byte boundaries: 1280 columns take
        // 3840 bytes, a multiple of 16, but the step is 3844.
        ExpectMatchesReference(src, s[1].width, s[1].height, 3 * s[1].width + 4);
    }
}

// A region call writes exactly the bytes a whole-image call writes at the
// region's positions, and nothing else.
TEST_P(NearestResizeTest, RegionCallsWriteWhatTheWholeImageCallWrites) {
    zelk::test::Rng rng(0x4E610u + tier());
    for (int round = 0; round < 300; ++round) {
        const int32_t sw = rng.Range(1, 50);
        const int32_t sh = rng.Range(1, 30);
        const int32_t dw = rng.Range(1, 60);
        const int32_t dh = rng.Range(1, 30);
        PackedImage src = RandomImage(rng, sw, sh, RandomStep(rng, sw, round & 1));
        const int32_t dstStep = RandomStep(rng, dw, round & 2);
        PackedImage whole(dw, dh, dstStep, kSentinel);
        ASSERT_EQ(ResizeWhole(src, whole), zelk::StatusOk);

        // The corner lies inside the image, but the size below may exceed the whole image by up to
        // three, so regions can run past the right and bottom edges.
        const ImagePoint at = {rng.Range(0, dw - 1), rng.Range(0, dh - 1)};
        const ImageSize asked = {rng.Range(1, dw + 3), rng.Range(1, dh + 3)};
        TestRecord record;
        EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {sw, sh}, {dw, dh}), StatusOk);
        // The buffer is queried for the size asked for, before any clipping, as a caller would do
        // it.
        std::vector<uint8_t> buffer = zelk::test::NearestWorkBuffer(tier(), record.block, asked);
        PackedImage part(dw, dh, dstStep, kSentinel);
        // The source pixel under the region's corner, in exact arithmetic.
        const uint8_t* corner = src.pixel(int32_t(int64_t(at.y) * sh / dh),
                                          int32_t(int64_t(at.x) * sw / dw));
        const int32_t status = Resize(corner, src.step, part.pixel(at.y, at.x), dstStep, at,
                                      asked, record.block, buffer.data());
        // The status depends on the size asked for alone, not on where the region ends. With 10
        // columns, a width of 5 at x = 8 is cut to 2 columns and still returns StatusOk; a width
        // of 11 warns at every x.
        EXPECT_EQ(status, asked.width > dw || asked.height > dh ? zelk::StatusSizeTruncated
                                                                : zelk::StatusOk);
        // The ends are clipped to the image and are exclusive, so endX - at.x is the number of
        // columns that should be written.
        const int32_t endX = at.x + asked.width < dw ? at.x + asked.width : dw;
        const int32_t endY = at.y + asked.height < dh ? at.y + asked.height : dh;
        // The expected image starts as pure sentinel and takes only the clipped region's rows from
        // the whole-image result. Any other byte changed in part makes the comparison fail.
        PackedImage expected(dw, dh, dstStep, kSentinel);
        for (int32_t r = at.y; r < endY; ++r) {
            std::memcpy(expected.pixel(r, at.x), whole.pixel(r, at.x), 3 * size_t(endX - at.x));
        }
        ASSERT_EQ(part.bytes, expected.bytes) << "region (" << at.x << "," << at.y << ") "
                                              << asked.width << "x" << asked.height << " of "
                                              << dw << "x" << dh << " from " << sw << "x" << sh;
    }
}

// Source, destination region, work buffer and record each in a block of
// exactly their size against no-access pages, at either end.
TEST_P(NearestResizeTest, TouchesNothingOutsideItsBuffers) {
    const ImageSize cases[][2] = {
        {{4, 4}, {2, 2}},   {{2, 3}, {7, 5}},   {{1, 1}, {9, 2}},  {{9, 1}, {1, 9}},
        {{13, 7}, {13, 7}}, {{31, 9}, {17, 4}}, {{5, 2}, {64, 3}}, {{64, 3}, {5, 2}},
        // Rows long enough for whole 16-byte blocks of one and two loads.
        {{40, 3}, {60, 2}}, {{60, 2}, {40, 3}}, {{100, 2}, {57, 2}}, {{33, 2}, {33, 2}},
        {{11, 2}, {16, 2}}, {{190, 2}, {100, 3}},
    };
    zelk::test::Rng rng(0x6A2Du);
    for (const auto& c : cases) {
        const ImageSize s = c[0];
        const ImageSize d = c[1];
        // The three bits of variant choose independently: bit 0 the guarded end, bit 1 a bottom-up
        // source, bit 2 a bottom-up destination. Variant 6 has both images bottom-up with the
        // guard at the end.
        for (int variant = 0; variant < 8; ++variant) {
            const GuardSide side = variant & 1 ? GuardSide::Start : GuardSide::End;
            const int32_t srcStep = variant & 2 ? -3 * s.width : 3 * s.width;
            const int32_t dstStep = variant & 4 ? -3 * d.width : 3 * d.width;
            GuardedImage src(3 * s.width, s.height, srcStep, side);
            rng.Fill(src.block(), src.blockSize());
            // The record is built straight into a guarded block of the reported size, so the
            // initializer is held to that size as well as the resize that reads the record later.
            GuardedBlock spec(zelk::test::NearestSpecSize(s, d), side);
            ASSERT_EQ(zelk::kInitResizeNearestTable[tier()](s, d, spec.data()), zelk::StatusOk);

            // Whole image, then regions with only their own bytes mapped:
            // one to the far corner, one that stops a column short of the
            // right edge.
            const struct {
                int32_t x, y, width, height;
            } regions[] = {{0, 0, d.width, d.height},
                           {d.width / 2, d.height / 3, d.width - d.width / 2,
                            d.height - d.height / 3},
                           {0, d.height / 2, d.width > 1 ? d.width - 1 : 1, 1}};
            // For a 7x5 destination the regions are the whole image, 4x4 at (3, 1) and 6x1 at (0,
            // 2). A destination one column wide keeps that column in the third region, since a
            // width of 0 would make the call a no-operation.
            for (const auto& region : regions) {
                const int32_t x = region.x;
                const int32_t y = region.y;
                const int32_t rw = region.width;
                const int32_t rh = region.height;
                // The size is queried again for each region, so a smaller region runs with the
                // buffer reported for it and not with the whole image's.
                uint32_t bufferSize = 0;
                ASSERT_EQ(zelk::kQueryResizeBufferSizeTable[tier()](spec.data(), {rw, rh}, 3,
                                                                    &bufferSize),
                          zelk::StatusOk);
                GuardedBlock buffer(bufferSize, side);
                // The destination holds the region alone, with no padding. A write past the right
                // edge lands in a neighbouring row, where the comparison can see it, or on the
                // no-access page.
                GuardedImage dst(3 * rw, rh, variant & 4 ? -3 * rw : 3 * rw, side);
                std::memset(dst.block(), kSentinel, dst.blockSize());
                // The source keeps its full size; only the pointer moves, to the pixel under the
                // region's corner. The factor 3 turns the column into bytes.
                const uint8_t* corner = src.row(int32_t(int64_t(y) * s.height / d.height)) +
                                        3 * (int64_t(x) * s.width / d.width);
                ASSERT_EQ(Resize(corner, srcStep, dst.row0(), dst.step(), {x, y}, {rw, rh},
                                 spec.data(), buffer.data()),
                          zelk::StatusOk);

                // The reference resizes the whole image, and row r of the region is compared with
                // row y + r from column x on. With no padding, every byte of it is overwritten, so
                // the fill value does not matter.
                PackedImage expected(d.width, d.height, dstStep, 0);
                zelk::ref::ResizeNearestC3(src.row0(), srcStep, s.width, s.height,
                                           expected.row0(), dstStep, d.width, d.height, fused());
                for (int32_t r = 0; r < rh; ++r) {
                    ASSERT_EQ(std::memcmp(dst.row(r), expected.pixel(y + r, x), 3 * size_t(rw)), 0)
                        << s.width << "x" << s.height << " -> " << d.width << "x" << d.height
                        << " variant " << variant << " x " << x << " row " << r;
                }
            }
        }
    }
}

// Rows on 16-byte boundaries stream their blocks when the source rows the
// call reads and the destination do not fit the core's cache together, and
// take cached stores when they do: the same bytes either way, nothing
// written outside the region, with the core cache set below and above the
// call's bytes. Reductions (which prefetch the rows ahead) and enlargements
// (whose repeated rows are built again from the source when streaming, two
// at a time where their steps allow), each with one- and two-load blocks,
// with a pixel tail, top-down and bottom-up, with rows on and between
// 32-byte boundaries (the padded steps of widths of 16 modulo 32 pixels put
// every row between them at the end of a page).
TEST_P(NearestResizeTest, StreamedAndCachedStoresWriteTheSameBytes) {
    // Every destination width is a multiple of 16 pixels, so a row is a multiple of 48 bytes and
    // its start can stay on a 16-byte boundary throughout the image.
    const ImageSize cases[][2] = {
        {{64, 9}, {32, 5}},  {{32, 5}, {64, 11}}, {{48, 8}, {32, 5}},  {{32, 6}, {48, 9}},
        {{96, 7}, {16, 7}},  {{21, 4}, {80, 9}},  {{160, 3}, {112, 4}}, {{16, 1}, {16, 3}},
        {{32, 9}, {48, 5}},
    };
    zelk::test::Rng rng(0x57EA3u + tier());
    for (const auto& c : cases) {
        const ImageSize s = c[0];
        const ImageSize d = c[1];
        for (int variant = 0; variant < 8; ++variant) {
            const GuardSide side = variant & 1 ? GuardSide::Start : GuardSide::End;
            // Sixteen bytes of padding keep the 16-byte alignment but change the one for 32: 32
            // columns give a step of 96, a multiple of 32, or 112, with which rows alternate on
            // and between 32-byte boundaries.
            const int32_t padding = variant & 4 ? 16 : 0;
            const int32_t dstStep = (variant & 2 ? -1 : 1) * (3 * d.width + padding);
            GuardedImage src(3 * s.width, s.height, 3 * s.width, side);
            rng.Fill(src.block(), src.blockSize());
            TestRecord record;
            ASSERT_EQ(BuildRecord(&record, InterpolationNearest, tier(), s, d), StatusOk);
            PackedImage expected(d.width, d.height, dstStep, kSentinel);
            // The expected image is made once, before the cache size is changed, and both settings
            // have to reproduce it.
            zelk::ref::ResizeNearestC3(src.row0(), src.step(), s.width, s.height,
                                       expected.row0(), dstStep, d.width, d.height, fused());
            for (uint32_t cache : {zelk::test::kTinyCoreCache, zelk::test::kHugeCoreCache}) {
                // The setting comes before the buffer query and the resize, so both run under the
                // same cache size.
                zelk::test::ScopedCoreCache scoped(cache);
                GuardedBlock buffer(zelk::test::WorkBufferSize(tier(), record.block, d), side);
                GuardedImage dst(3 * d.width, d.height, dstStep, side);
                // Streaming needs 16-byte alignment. Without this check, a change in how the
                // guarded image is placed could leave the streaming path untested while the
                // comparisons still pass.
                ASSERT_EQ(reinterpret_cast<uintptr_t>(dst.row0()) % 16, 0u);
                std::memset(dst.block(), kSentinel, dst.blockSize());
                ASSERT_EQ(Resize(src.row0(), src.step(), dst.row0(), dstStep, {0, 0}, d,
                                 record.block, buffer.data()),
                          StatusOk);
                const size_t rowBytes = 3 * size_t(d.width);
                for (int32_t r = 0; r < d.height; ++r) {
                    ASSERT_EQ(std::memcmp(dst.row(r), expected.pixel(r, 0), rowBytes), 0)
                        << s.width << "x" << s.height << " -> " << d.width << "x" << d.height
                        << " variant " << variant << " cache " << cache << " row " << r;
                }
                // The padding between rows keeps the sentinel.
                const size_t written = rowBytes * size_t(d.height);
                // Counts sentinel bytes in the whole block, then those inside the rows, where
                // random pixels can equal the sentinel by chance. The difference is the number of
                // sentinel bytes in the padding, which must be all of the block except the written
                // rows. A padding byte that got another value makes it one short.
                size_t untouched = 0;
                for (size_t k = 0; k < dst.blockSize(); ++k) untouched += dst.block()[k] == kSentinel;
                size_t sentinelPixels = 0;
                for (int32_t r = 0; r < d.height; ++r) {
                    for (size_t k = 0; k < rowBytes; ++k) sentinelPixels += dst.row(r)[k] == kSentinel;
                }
                EXPECT_EQ(untouched - sentinelPixels, dst.blockSize() - written);
            }
        }
    }
}

// The row plan and the tables fit the queried work buffer at every width,
// shrinking, equal and growing, and the result stays the reference's.
TEST_P(NearestResizeTest, QueriedWorkBufferSufficesAtEveryWidth) {
    zelk::test::Rng rng(0xB0Fu);
    for (int32_t width = 1; width <= 160; ++width) {
        // For width 10 the source widths are 10, 20, 16 and 7. The + 1 in the last keeps the
        // source at least one column wide: at width 1 the quotient 2 / 3 is 0.
        for (int32_t srcWidth : {width, 2 * width, 3 * width / 2 + 1, 2 * width / 3 + 1}) {
            const ImageSize s = {srcWidth, 3};
            const ImageSize d = {width, 2};
            GuardedImage src(3 * s.width, s.height, 3 * s.width);
            rng.Fill(src.block(), src.blockSize());
            TestRecord record;
            EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), s, d), StatusOk);
            uint32_t bufferSize = 0;
            ASSERT_EQ(zelk::kQueryResizeBufferSizeTable[tier()](record.block, d, 3, &bufferSize),
                      zelk::StatusOk);
            // The buffer has exactly the queried number of bytes and lies against a guard page, so
            // a plan or table that outgrows the query faults instead of spoiling nearby memory.
            GuardedBlock buffer(bufferSize);
            GuardedImage dst(3 * d.width, d.height, 3 * d.width);
            ASSERT_EQ(Resize(src.row0(), src.step(), dst.row0(), dst.step(), {0, 0}, d,
                             record.block, buffer.data()),
                      zelk::StatusOk);
            std::vector<uint8_t> expected(dst.blockSize());
            zelk::ref::ResizeNearestC3(src.row0(), src.step(), s.width, s.height,
                                       expected.data(), 3 * d.width, d.width, d.height, fused());
            // The step equals the row's bytes and is positive, so the block is the image without
            // gaps and one comparison covers it all.
            ASSERT_EQ(std::memcmp(dst.block(), expected.data(), expected.size()), 0)
                << s.width << " -> " << d.width;
        }
    }
}

TEST_P(NearestResizeTest, ChecksInOrderAndWriteNothing) {
    TestRecord good;
    EXPECT_EQ(BuildRecord(&good, InterpolationNearest, tier(), {8, 8}, {5, 4}), StatusOk);
    // Zeros in place of a built record, for the cases that must be decided before the record is
    // looked at or by its failing to match.
    std::vector<uint8_t> noRecord(4096, 0);
    std::vector<uint8_t> src(8 * 8 * 3, 1);
    enum Tamper { None, Magic, Antialiasing, KindLinear, KindZero };
    // Many cases carry a second fault that a later check would report, so the status shows which
    // check comes first: null pointers, a zero width or height, the record's magic, negative
    // sizes, the offset, then the mode. A zero size with no valid record gives StatusNoOperation,
    // for instance, but a negative size with none gives StatusContextMismatch. Offsets are tried
    // on both sides of the limit: x = 5 is outside five columns, and (4, 3) is the last pixel.
    struct Case {
        bool nullSrc, nullDst, nullSpec, nullBuffer, withoutRecord;
        Tamper tamper;
        ImagePoint at;
        ImageSize size;
        int32_t status;
    } cases[] = {
        {true, false, false, false, false, None, {0, 0}, {0, 0}, zelk::StatusNullPointer},
        {false, true, false, false, false, None, {0, 0}, {5, 4}, zelk::StatusNullPointer},
        {false, false, true, false, false, None, {0, 0}, {5, 4}, zelk::StatusNullPointer},
        {false, false, false, true, false, None, {-1, 0}, {0, 4}, zelk::StatusNullPointer},
        {false, false, false, false, true, None, {0, 0}, {0, 4}, zelk::StatusNoOperation},
        {false, false, false, false, false, None, {-9, 0}, {5, 0}, zelk::StatusNoOperation},
        {false, false, false, false, true, None, {0, 0}, {-1, 4}, zelk::StatusContextMismatch},
        {false, false, false, false, false, Magic, {0, 0}, {5, 4}, zelk::StatusContextMismatch},
        {false, false, false, false, false, None, {-1, -1}, {-1, 4}, zelk::StatusSizeError},
        {false, false, false, false, false, KindZero, {0, 0}, {5, INT32_MIN}, zelk::StatusSizeError},
        {false, false, false, false, false, None, {-1, 0}, {5, 4}, zelk::StatusOutOfRange},
        {false, false, false, false, false, KindLinear, {0, -1}, {5, 4}, zelk::StatusOutOfRange},
        {false, false, false, false, false, Antialiasing, {5, 0}, {5, 4}, zelk::StatusOutOfRange},
        {false, false, false, false, false, None, {0, 4}, {5, 4}, zelk::StatusOutOfRange},
        {false, false, false, false, false, Antialiasing, {4, 3}, {1, 1}, zelk::StatusModeUnsupported},
        {false, false, false, false, false, KindLinear, {0, 0}, {5, 4}, zelk::StatusModeUnsupported},
        {false, false, false, false, false, KindZero, {0, 0}, {5, 4}, zelk::StatusModeUnsupported},
    };
    for (const Case& c : cases) {
        zelk::ResizeSpec& r = *good.record();
        // All cases share one record, so it is saved here and put back after the call; otherwise
        // one case's change would decide the next case's status.
        const zelk::ResizeSpec saved = r;
        // One flipped bit is enough for a mismatch, while the rest of the record stays valid.
        if (c.tamper == Magic) r.magic ^= 1;
        if (c.tamper == Antialiasing) r.antialiasing = 1;
        if (c.tamper == KindLinear) r.kind = zelk::InterpolationLinear;
        if (c.tamper == KindZero) r.kind = 0;
        std::vector<uint8_t> dst(5 * 4 * 3, kSentinel);
        // The work buffer is filled too, because a rejected call must leave it as untouched as the
        // destination.
        std::vector<uint8_t> buffer(1024, kSentinel);
        const uint8_t* spec = c.withoutRecord ? noRecord.data() : good.block;
        // The steps 24 and 15 are the packed rows of 8 and 5 pixels. EXPECT lets the remaining
        // cases run after a wrong status.
        EXPECT_EQ(Resize(c.nullSrc ? nullptr : src.data(), 24, c.nullDst ? nullptr : dst.data(),
                         15, c.at, c.size, c.nullSpec ? nullptr : spec,
                         c.nullBuffer ? nullptr : buffer.data()),
                  c.status)
            << "case " << (&c - cases);
        r = saved;
        for (uint8_t b : dst) ASSERT_EQ(b, kSentinel) << "case " << (&c - cases);
        for (uint8_t b : buffer) ASSERT_EQ(b, kSentinel) << "case " << (&c - cases);
    }
}

// A requested size beyond the image writes the part inside and warns; one
// that only runs past the edge from its offset does not warn.
TEST_P(NearestResizeTest, TruncatedRequestsWriteThePartInside) {
    zelk::test::Rng rng(3);
    PackedImage src = RandomImage(rng, 6, 6, 18);
    PackedImage whole(4, 3, 12, kSentinel);
    ASSERT_EQ(ResizeWhole(src, whole), zelk::StatusOk);
    TestRecord record;
    EXPECT_EQ(BuildRecord(&record, InterpolationNearest, tier(), {6, 6}, {4, 3}), StatusOk);
    // Queried for the image's own size and used for the larger requests as well, so the call must
    // clip the request before it lays out its tables in the buffer.
    std::vector<uint8_t> buffer = zelk::test::NearestWorkBuffer(tier(), record.block, {4, 3});
    const struct {
        ImageSize asked;
        int32_t status;
    } cases[] = {{{5, 3}, zelk::StatusSizeTruncated},
                 {{4, 9}, zelk::StatusSizeTruncated},
                 {{4, 3}, zelk::StatusOk}};
    for (const auto& c : cases) {
        PackedImage dst(4, 3, 12, kSentinel);
        EXPECT_EQ(Resize(src.row0(), 18, dst.row0(), 12, {0, 0}, c.asked, record.block,
                         buffer.data()),
                  c.status);
        // The larger requests and the exact one must leave the same bytes; only the status tells
        // them apart.
        EXPECT_EQ(dst.bytes, whole.bytes);
    }
    PackedImage corner(4, 3, 12, kSentinel);
    // Offset {3, 2} is x then y, while pixel() takes row then column. The source corner is row 2 *
    // 6 / 3 = 4 and column 3 * 6 / 4 = 4. The size asked for equals the image's, so there is no
    // warning, although only one pixel lies inside.
    EXPECT_EQ(Resize(src.pixel(4, 4), 18, corner.pixel(2, 3), 12, {3, 2}, {4, 3}, record.block,
                     buffer.data()),
              zelk::StatusOk);
    EXPECT_EQ(std::memcmp(corner.pixel(2, 3), whole.pixel(2, 3), 3), 0);
    // The left neighbour keeps the sentinel, so the write began at the offset and not at the start
    // of the row.
    EXPECT_EQ(corner.pixel(2, 2)[0], kSentinel);
}

ZELK_INSTANTIATE_PER_TIER(NearestResizeTest);

}  // namespace
