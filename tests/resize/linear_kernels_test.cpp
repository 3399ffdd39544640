// The row kernels of each family called directly, against the reference's
// formulas: every fixed-point weight, the block widths and tails, the float
// tier 1 path choice, and the worked values.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <vector>

#include "guarded_memory.h"
#include "linear_test_helpers.h"
#include "resize/linear_routines.h"
#include "tier_test.h"
#include "tier_variants.h"

namespace zelk {
namespace test {
namespace {

using FixedHorizontalFn = void(const uint8_t*, uint32_t, const int32_t*, const int16_t*, int16_t*,
                               uint32_t, const int16_t*, const uint8_t*);
using FixedVerticalFn = void(uint8_t*, uint32_t, int16_t, const int16_t*, const int16_t*,
                             const uint8_t*);
using FloatHorizontalFn = void(const uint8_t*, uint32_t, const int32_t*, const float*, float*);
using FloatVerticalFn = void(uint8_t*, uint32_t, float, const float*, const float*);

const auto kFixedHorizontal =
    ZELK_TIER_VARIANTS(FixedHorizontalFn, LinearHorizontalPassC3, !LinearUsesFloat(tier));
const auto kFixedVertical =
    ZELK_TIER_VARIANTS(FixedVerticalFn, LinearVerticalPass, !LinearUsesFloat(tier));
const auto kFloatHorizontal =
    ZELK_TIER_VARIANTS(FloatHorizontalFn, LinearHorizontalPassC3, LinearUsesFloat(tier));
const auto kFloatVertical =
    ZELK_TIER_VARIANTS(FloatVerticalFn, LinearVerticalPass, LinearUsesFloat(tier));

// The tiers whose bilinear resize works in floats, or in fixed point.
std::vector<int> LinearTiers(bool useFloat) {
    std::vector<int> tiers;
    for (int t = 0; t < kTierCount; ++t) {
        if (LinearUsesFloat(t) == useFloat) tiers.push_back(t);
    }
    return tiers;
}

class FixedKernels : public PerTierTest {
protected:
    // The tier's place among the fixed-point tiers, for the seeds.
    int kernel() const { return tier() - TierSsse3; }
    FixedHorizontalFn* horizontal() const { return kFixedHorizontal[tier()]; }
    FixedVerticalFn* vertical() const { return kFixedVertical[tier()]; }
};

class FloatKernels : public PerTierTest {};

// 32-byte aligned storage, as the driver gives its row buffers.
template <typename T>
struct AlignedRow {
    std::vector<uint8_t> bytes;
    T* data;
    explicit AlignedRow(size_t count, size_t extraBytes = 0)
        : bytes(count * sizeof(T) + 64 + extraBytes, 0xAB) {
        uint8_t* p = bytes.data();
        data = reinterpret_cast<T*>(p + ((0u - reinterpret_cast<uintptr_t>(p)) & 31u) + extraBytes);
    }
};

// Every weight from 0 to 16384, on rows whose lengths reach each block
// width and tail of the vector code.
TEST_P(FixedKernels, VerticalPassForEveryWeight) {
    Rng rng(0xF1u + kernel());
    for (uint32_t count : {0u, 1u, 7u, 8u, 15u, 16u, 31u, 32u, 63u, 75u}) {
        AlignedRow<int16_t> upper(count), lower(count);
        std::vector<uint8_t> out(count + 8, 0xC3);
        const std::vector<uint8_t> nextRow(count + 1, 0x5A);  // asked for, never written
        const int32_t stride = count < 32 ? 37 : 1;
        for (int32_t e = 0; e <= 16384; e = e < 16384 && e + stride > 16384 ? 16384 : e + stride) {
            for (uint32_t m = 0; m < count; ++m) {
                // Row values come from the horizontal pass: 0 to 16320.
                upper.data[m] = static_cast<int16_t>(m < 4 ? 16320 * (m & 1) : rng.Range(0, 16320));
                lower.data[m] =
                    static_cast<int16_t>(m < 4 ? 16320 * (m >> 1) : rng.Range(0, 16320));
            }
            vertical()(out.data(), count, static_cast<int16_t>(e), upper.data, lower.data,
                       nextRow.data());
            for (uint32_t m = 0; m < count; ++m) {
                ASSERT_EQ(out[m], ref::FixedVertical(upper.data[m], lower.data[m], e))
                    << "e " << e << " value " << m << " T " << upper.data[m] << " B "
                    << lower.data[m];
            }
            for (uint32_t m = count; m < count + 8; ++m) ASSERT_EQ(out[m], 0xC3);
        }
    }
}

// Weight 0 gives (T + 32) >> 6 of the upper row; equal rows give their value.
TEST_P(FixedKernels, VerticalWorkedValues) {
    const int16_t t[8] = {0, 31, 32, 95, 96, 6400, 16319, 16320};
    const uint8_t want[8] = {0, 0, 1, 1, 2, 100, 255, 255};
    AlignedRow<int16_t> upper(8), lower(8);
    std::memcpy(upper.data, t, sizeof t);
    for (int m = 0; m < 8; ++m) lower.data[m] = static_cast<int16_t>(16320 - t[m]);
    uint8_t out[8];
    vertical()(out, 8, 0, upper.data, lower.data, nullptr);
    EXPECT_EQ(0, std::memcmp(out, want, 8));
    for (int16_t e : {int16_t(0), int16_t(1), int16_t(8192), int16_t(16383), int16_t(16384)}) {
        for (int m = 0; m < 8; ++m)
            upper.data[m] = lower.data[m] = static_cast<int16_t>(64 * (m * 36 + 3));
        vertical()(out, 8, e, upper.data, lower.data, nullptr);
        for (int m = 0; m < 8; ++m) EXPECT_EQ(out[m], m * 36 + 3) << "e " << e;
    }
}

// A row with random pixels and random pairs of columns: every weight, with
// and without the vector blocks, on a row that ends at a no-access page.
TEST_P(FixedKernels, HorizontalPassForEveryWeight) {
    Rng rng(0xF2u + kernel());
    const int32_t srcWidth = 97;
    GuardedBlock rowBlock(3 * srcWidth);
    uint8_t* row = rowBlock.data();
    for (uint32_t n : {0u, 1u, 8u, 15u, 16u, 17u, 40u, 61u}) {
        std::vector<int32_t> offsets(n);
        std::vector<int16_t> pairs(2 * n), lanes(3 * n);
        AlignedRow<int16_t> out(3 * n, 0);
        for (int32_t e0 = 0; e0 <= 16384; e0 += 29) {
            rng.Fill(row, 3 * srcWidth);
            int32_t k = rng.Range(0, 3);
            uint32_t safe = 0;  // leading columns whose 8-byte load stays in the row
            for (uint32_t j = 0; j < n; ++j) {
                offsets[j] = 3 * k;
                if (offsets[j] + 8 <= 3 * srcWidth) safe = j + 1;
                k = std::min(k + rng.Range(0, 2), srcWidth - 2);
                const int32_t e = j == 0 ? e0 : j == 1 ? 16384 : rng.Range(0, 16384);
                pairs[2 * j] = static_cast<int16_t>(16384 - e);
                pairs[2 * j + 1] = static_cast<int16_t>(e);
                lanes[3 * j] = lanes[3 * j + 1] = lanes[3 * j + 2] = static_cast<int16_t>(e);
            }
            for (int variant = 0; variant < 3; ++variant) {
                const uint32_t wide = variant == 0 ? safe : variant == 1 ? safe / 2 : 0;
                const int16_t* channelWeights = variant == 2 ? nullptr : lanes.data();
                std::memset(out.bytes.data(), 0xAB, out.bytes.size());
                horizontal()(row, n, offsets.data(), pairs.data(), out.data, wide, channelWeights,
                             row);
                for (uint32_t j = 0; j < n; ++j) {
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t a = row[offsets[j] + c];
                        const uint8_t b = row[offsets[j] + 3 + c];
                        ASSERT_EQ(out.data[3 * j + c], ref::FixedHorizontal(a, b, pairs[2 * j + 1]))
                            << "n " << n << " column " << j << " variant " << variant;
                    }
                }
                ASSERT_EQ(reinterpret_cast<const uint8_t*>(out.data + 3 * n)[0], 0xAB);
            }
        }
    }
}

// The columns of a twofold enlargement, starting on either parity (left
// pixels k, k, k + 1, k + 1, ... or k, k + 1, k + 1, ...) and a few pixels
// into the row, whose last pair ends at a no-access page.
TEST_P(FixedKernels, HorizontalPassOfATwofoldEnlargement) {
    Rng rng(0xF6u + kernel());
    for (uint32_t n : {8u, 15u, 16u, 24u, 41u}) {
        for (int32_t phase = 0; phase < 2; ++phase) {
            for (int32_t start = 0; start < 3; ++start) {
                const int32_t srcWidth = start + static_cast<int32_t>(n - 1 + phase) / 2 + 2;
                GuardedBlock rowBlock(3 * srcWidth);
                uint8_t* row = rowBlock.data();
                rng.Fill(row, 3 * srcWidth);
                std::vector<int32_t> offsets(n);
                std::vector<int16_t> pairs(2 * n), lanes(3 * n);
                uint32_t safe = 0;
                for (uint32_t j = 0; j < n; ++j) {
                    offsets[j] = 3 * (start + static_cast<int32_t>(j + phase) / 2);
                    if (offsets[j] + 8 <= 3 * srcWidth) safe = j + 1;
                    const int32_t e = rng.Range(0, 3) == 0 ? 16384 * rng.Range(0, 1)
                                                           : rng.Range(0, 16384);
                    pairs[2 * j] = static_cast<int16_t>(16384 - e);
                    pairs[2 * j + 1] = static_cast<int16_t>(e);
                    lanes[3 * j] = lanes[3 * j + 1] = lanes[3 * j + 2] = static_cast<int16_t>(e);
                }
                AlignedRow<int16_t> out(3 * n, 0);
                horizontal()(row, n, offsets.data(), pairs.data(), out.data, safe, lanes.data(),
                             nullptr);
                for (uint32_t j = 0; j < n; ++j) {
                    for (int c = 0; c < 3; ++c) {
                        const uint8_t a = row[offsets[j] + c];
                        const uint8_t b = row[offsets[j] + 3 + c];
                        ASSERT_EQ(out.data[3 * j + c], ref::FixedHorizontal(a, b, pairs[2 * j + 1]))
                            << "n " << n << " phase " << phase << " start " << start
                            << " column " << j;
                    }
                }
                ASSERT_EQ(reinterpret_cast<const uint8_t*>(out.data + 3 * n)[0], 0xAB);
            }
        }
    }
}

// Weight 0 gives 64a; equal pixels give 64a at any weight; 255 gives 16320.
TEST_P(FixedKernels, HorizontalWorkedValues) {
    const uint8_t row[12] = {0, 100, 255, 7, 8, 9, 255, 255, 255, 255, 255, 255};
    const int32_t offsets[3] = {0, 0, 6};
    const int16_t pairs[6] = {16384, 0, 16384, 0, 1, 16383};
    int16_t out[9];
    horizontal()(row, 3, offsets, pairs, out, 0, nullptr, nullptr);
    const int16_t want[9] = {0, 6400, 16320, 0, 6400, 16320, 16320, 16320, 16320};
    EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
}

// The twofold reductions' kernel, and its two source rows of n pixels: the
// upper one ends at a no-access page, the lower one starts at one. Pass 0
// holds every byte at 255, later passes random bytes.
using ReduceFn = void(uint8_t*, uint32_t, const uint8_t*, const uint8_t*);

struct TwofoldRows {
    explicit TwofoldRows(uint32_t n) : upper(6 * n), lower(6 * n, GuardSide::Start), bytes(6 * n) {}
    void Fill(Rng* rng, int pass) {
        rng->Fill(upper.data(), bytes);
        rng->Fill(lower.data(), bytes);
        if (pass == 0) {
            std::memset(upper.data(), 255, bytes);
            std::memset(lower.data(), 255, bytes);
        }
    }
    GuardedBlock upper;
    GuardedBlock lower;
    uint32_t bytes;
};

using ReduceAheadFn = void(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                           const uint8_t*);

// Each value is (four source bytes + 2) >> 2, whatever the block widths, in
// both kernels (the one asking for the next rows is given the same rows as
// its next pair); each reads only the 6n bytes of each row.
TEST_P(FixedKernels, TwofoldReductionSumsFourBytes) {
    const auto kReduce =
        ZELK_TIER_VARIANTS(ReduceFn, LinearReduceTwofoldC3, !LinearUsesFloat(tier));
    const auto kReduceAhead =
        ZELK_TIER_VARIANTS(ReduceAheadFn, LinearReduceTwofoldAheadC3, !LinearUsesFloat(tier));
    Rng rng(0xF5u + kernel());
    for (uint32_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 18u, 19u, 24u, 31u, 32u, 47u, 53u}) {
        TwofoldRows rows(n);
        const uint8_t* upper = rows.upper.data();
        const uint8_t* lower = rows.lower.data();
        for (int pass = 0; pass < 40; ++pass) {
            rows.Fill(&rng, pass % 20);
            std::vector<uint8_t> out(3 * n + 4, 0xC3);
            if (pass < 20) {
                kReduce[tier()](out.data(), n, upper, lower);
            } else {
                kReduceAhead[tier()](out.data(), n, upper, lower, lower, upper);
            }
            for (uint32_t m = 0; m < 3 * n; ++m) {
                const size_t at = 6 * (m / 3) + m % 3;
                const int want = (upper[at] + upper[at + 3] + lower[at] + lower[at + 3] + 2) >> 2;
                ASSERT_EQ(out[m], want) << "n " << n << " value " << m;
            }
            for (uint32_t m = 3 * n; m < 3 * n + 4; ++m) ASSERT_EQ(out[m], 0xC3);
        }
    }
}

using EnlargeFn = void(const uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*,
                       uint8_t*, const uint8_t*, const uint8_t*);

// The twofold enlargement's kernel on every width up to four 64-column
// blocks past the first, both phases, both rows or either one alone, with
// and without rows to prefetch: every value is the two passes' formulas at
// e = 4096 and 12288, and it reads the source rows only within the readable
// bytes (the rows end at, or in a second pass start at, a no-access page)
// and writes nothing after its 3n bytes.
TEST_P(FixedKernels, TwofoldEnlargementIsBothPasses) {
    const auto kEnlarge =
        ZELK_TIER_VARIANTS(EnlargeFn, LinearEnlargeTwofoldC3, !LinearUsesFloat(tier));
    Rng rng(0xF7u + kernel());
    for (uint32_t n = 1; n <= 16 + 5 * 64; ++n) {
        for (uint32_t phase = 0; phase < 2; ++phase) {
            // Column j's left pixel is 3 * ((j + 1 - phase) / 2) bytes on.
            const uint32_t readable = 3 * ((n - phase) / 2) + 6;
            for (int pass = 0; pass < 2; ++pass) {
                const GuardSide side = pass == 0 ? GuardSide::End : GuardSide::Start;
                GuardedBlock upperRow(readable, side), lowerRow(readable, side);
                const uint8_t* upper = upperRow.data();
                const uint8_t* lower = lowerRow.data();
                rng.Fill(upperRow.data(), readable);
                rng.Fill(lowerRow.data(), readable);
                const int rows = rng.Range(1, 3);  // bit 0 the upper row, bit 1 the lower
                std::vector<uint8_t> near[2] = {std::vector<uint8_t>(3 * n + 32, 0xC3),
                                                std::vector<uint8_t>(3 * n + 32, 0xC3)};
                std::vector<uint8_t> ahead(3 * n);
                const bool prefetch = rng.Range(0, 1) == 1;
                kEnlarge[tier()](upper, lower, n, phase, readable,
                                 (rows & 1) != 0 ? near[0].data() : nullptr,
                                 (rows & 2) != 0 ? near[1].data() : nullptr,
                                 prefetch ? ahead.data() : nullptr,
                                 prefetch ? ahead.data() : nullptr);
                for (uint32_t j = 0; j < n; ++j) {
                    const uint32_t from = 3 * ((j + 1 - phase) / 2);
                    const int32_t e = ((j + phase) & 1) == 0 ? 12288 : 4096;
                    for (uint32_t c = 0; c < 3; ++c) {
                        const int32_t u =
                            ref::FixedHorizontal(upper[from + c], upper[from + 3 + c], e);
                        const int32_t l =
                            ref::FixedHorizontal(lower[from + c], lower[from + 3 + c], e);
                        const uint8_t want[2] = {ref::FixedVertical(u, l, 4096),
                                                 ref::FixedVertical(u, l, 12288)};
                        for (int r = 0; r < 2; ++r) {
                            if ((rows & (1 << r)) == 0) continue;
                            ASSERT_EQ(near[r][3 * j + c], want[r])
                                << "n " << n << " phase " << phase << " row " << r << " column "
                                << j;
                        }
                    }
                }
                for (int r = 0; r < 2; ++r) {
                    const size_t from = (rows & (1 << r)) != 0 ? 3 * n : 0;
                    for (size_t k = from; k < near[r].size(); ++k) ASSERT_EQ(near[r][k], 0xC3);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tiers, FixedKernels, ::testing::ValuesIn(LinearTiers(false)),
                         TierParamName);

float RandomFraction(Rng* rng) {
    switch (rng->Range(0, 5)) {
        case 0:
            return 0.0f;
        case 1:
            return 1.0f;
        case 2:
            return 0.5f;
        case 3:
            return static_cast<float>(rng->Range(1, 1000)) * 1e-9f;  // a hair above a sample
        default:
            return static_cast<float>(rng->Range(0, 1 << 24)) / float(1 << 24);
    }
}

TEST_P(FloatKernels, HorizontalPassMatchesReference) {
    Rng rng(0xF3u + tier());
    std::vector<uint8_t> row(3 * 50);
    for (uint32_t n : {0u, 1u, 33u}) {
        std::vector<int32_t> offsets(n);
        std::vector<float> fractions(n);
        std::vector<float> out(3 * n + 1, -1.0f);
        for (int pass = 0; pass < 200; ++pass) {
            rng.Fill(row.data(), row.size());
            for (uint32_t j = 0; j < n; ++j) {
                offsets[j] = 3 * rng.Range(0, 48);
                fractions[j] = RandomFraction(&rng);
            }
            kFloatHorizontal[tier()](row.data(), n, offsets.data(), fractions.data(), out.data());
            for (uint32_t j = 0; j < n; ++j) {
                for (int c = 0; c < 3; ++c) {
                    const float want = ref::FloatHorizontal(tier(), row[offsets[j] + c],
                                                            row[offsets[j] + 3 + c], fractions[j]);
                    ASSERT_EQ(std::memcmp(&out[3 * j + c], &want, 4), 0) << "column " << j;
                }
            }
            ASSERT_EQ(out[3 * n], -1.0f);
        }
    }
}

// Rows at every 4-byte misalignment of the upper buffer and lengths around
// the threshold of the vector path: the bytes never depend on the path.
TEST_P(FloatKernels, VerticalPassMatchesReferenceOnEveryPath) {
    Rng rng(0xF4u + tier());
    for (uint32_t shift : {0u, 1u, 2u, 3u}) {
        for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 18u, 19u, 20u, 31u, 64u, 67u}) {
            AlignedRow<float> upper(count, 4 * shift), lower(count);
            std::vector<uint8_t> out(count + 4, 0xC3);
            for (int pass = 0; pass < 50; ++pass) {
                const float f = RandomFraction(&rng);
                for (uint32_t m = 0; m < count; ++m) {
                    upper.data[m] = static_cast<float>(rng.Range(0, 255 << 16)) / 65536.0f;
                    lower.data[m] = m % 5 == 0
                                        ? upper.data[m]
                                        : static_cast<float>(rng.Range(0, 255 << 16)) / 65536.0f;
                }
                kFloatVertical[tier()](out.data(), count, f, upper.data, lower.data);
                for (uint32_t m = 0; m < count; ++m) {
                    ASSERT_EQ(out[m], ref::FloatVertical(tier(), upper.data[m], lower.data[m], f))
                        << "count " << count << " shift " << shift << " value " << m;
                }
                for (uint32_t m = count; m < count + 4; ++m) ASSERT_EQ(out[m], 0xC3);
            }
        }
    }
}

// A destination laid over the lower row is written value by value, each
// value from the row as it stands when its turn comes.
TEST_P(FloatKernels, OverlappingDestinationGoesValueByValue) {
    const uint32_t count = 64;
    AlignedRow<float> upper(count), lower(count), model(count);
    for (uint32_t m = 0; m < count; ++m) {
        upper.data[m] = static_cast<float>(m);
        lower.data[m] = model.data[m] = static_cast<float>(255 - m) + 0.25f;
    }
    uint8_t* dst = reinterpret_cast<uint8_t*>(lower.data) + 2 * count;
    uint8_t* modelDst = reinterpret_cast<uint8_t*>(model.data) + 2 * count;
    for (uint32_t m = 0; m < count; ++m)
        modelDst[m] = ref::FloatVertical(tier(), upper.data[m], model.data[m], 0.75f);
    kFloatVertical[tier()](dst, count, 0.75f, upper.data, lower.data);
    EXPECT_EQ(0, std::memcmp(lower.data, model.data, 4 * count));
}

// Fractions of 0 give a exactly and round T; a vertical tie rounds to even.
TEST_P(FloatKernels, WorkedValues) {
    const uint8_t row[6] = {0, 100, 255, 9, 200, 1};
    const int32_t offsets[1] = {0};
    const float zero[1] = {0.0f};
    float out[3];
    kFloatHorizontal[tier()](row, 1, offsets, zero, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 100.0f);
    EXPECT_EQ(out[2], 255.0f);
    const float upper[3] = {2.5f, 3.5f, 255.0f};
    const float lower[3] = {7.0f, 0.0f, 255.0f};
    uint8_t bytes[3];
    kFloatVertical[tier()](bytes, 3, 0.0f, upper, lower);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 4);
    EXPECT_EQ(bytes[2], 255);
}

// The SSE2 tier's twofold reduction gives the bytes of its two passes with
// every fraction 0.5, under each rounding mode the host may have set, over
// the block width and its tails; it reads only the 6n bytes of each row.
TEST_P(FloatKernels, TwofoldReductionEqualsTheTwoPasses) {
    const auto kReduce = ZELK_TIER_VARIANTS(ReduceFn, LinearReduceTwofoldC3, tier == TierSse2);
    if (kReduce[tier()] == nullptr) GTEST_SKIP() << "the generic tier keeps its two passes";
    const int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    Rng rng(0xF6u);
    for (uint32_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 53u}) {
        TwofoldRows rows(n);
        const uint8_t* upper = rows.upper.data();
        const uint8_t* lower = rows.lower.data();
        for (int pass = 0; pass < 20; ++pass) {
            rows.Fill(&rng, pass);
            for (int mode : modes) {
                const int saved = std::fegetround();
                ASSERT_EQ(std::fesetround(mode), 0);
                std::vector<uint8_t> out(3 * n + 4, 0xC3);
                kReduce[tier()](out.data(), n, upper, lower);
                std::vector<uint8_t> want(3 * n);
                for (uint32_t m = 0; m < 3 * n; ++m) {
                    const size_t at = 6 * (m / 3) + m % 3;
                    const float top = ref::FloatHorizontal(tier(), upper[at], upper[at + 3], 0.5f);
                    const float bottom =
                        ref::FloatHorizontal(tier(), lower[at], lower[at + 3], 0.5f);
                    want[m] = ref::FloatVertical(tier(), top, bottom, 0.5f);
                }
                std::fesetround(saved);
                for (uint32_t m = 0; m < 3 * n; ++m) {
                    ASSERT_EQ(out[m], want[m])
                        << "n " << n << " value " << m << " rounding mode " << mode;
                }
                for (uint32_t m = 3 * n; m < 3 * n + 4; ++m) ASSERT_EQ(out[m], 0xC3);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tiers, FloatKernels, ::testing::ValuesIn(LinearTiers(true)),
                         TierParamName);

}  // namespace
}  // namespace test
}  // namespace zelk
