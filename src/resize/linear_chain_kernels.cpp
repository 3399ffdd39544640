// The chain of the 128-bit fixed-point tiers: two destination rows from
// three source rows (LinearChainRows), the horizontal values of all three
// kept in registers for both rows' vertical blends, with the arithmetic of
// linear_fixed_common.h. Built at the tiers where ZELK_LINEAR_CHAIN_TIER
// holds (linear_routines.h), the SSSE3 to AVX tiers of 64-bit builds.
#include "common/tier_unit.h"

#include <immintrin.h>

#include "resize/linear_common.h"
#include "resize/linear_fixed_common.h"
#include "resize/linear_routines.h"

#if !ZELK_LINEAR_CHAIN_TIER
#error "the chain is built only where ZELK_LINEAR_CHAIN_TIER holds (src/CMakeLists.txt)"
#endif

namespace zelk {
namespace ZELK_TIER {

namespace {

// The blend of BlendFactor, eight values.
static inline __m128i ChainVertical(__m128i base, __m128i d, __m128i k) {
    return _mm_mulhrs_epi16(_mm_add_epi16(base, _mm_mulhi_epi16(d, k)), _mm_set1_epi16(512));
}

static inline void Store24(uint8_t* out, const __m128i* v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v[0], v[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(v[2], v[2]));
}

// The first row's base is the upper row (a chain's first row weighs it at
// least as much as the middle one); the second row's is fixed for the sweep
// (kSecondLower: the lower row), so the block loop has no choice to make.
template <bool kSecondLower>
static void ChainBlocks(const LinearChainRows& rows, uint32_t blocks, const int32_t* columnOffsets,
                        const int16_t* channelWeights) {
    const __m128i k1 = _mm_set1_epi16(BlendFactor(rows.firstWeight));
    const __m128i k2 = _mm_set1_epi16(BlendFactor(rows.secondWeight));
    const bool ahead = rows.ahead[0] != nullptr;
    const int32_t lastPair = LoadInt32(columnOffsets + 8 * static_cast<size_t>(blocks) - 1);
    for (uint32_t b = 0; b < blocks; ++b) {
        const int32_t* o = columnOffsets + 8 * static_cast<size_t>(b);
        const int16_t* e = channelWeights + 24 * static_cast<size_t>(b);
        // As the horizontal pass does: every other block prefetches two
        // lines of each later row under its columns.
        if (ahead && (b & 1) == 0) {
            for (int r = 0; r < 3; ++r) PrefetchUnder(rows.ahead[r], LoadInt32(o), lastPair);
        }
        // Each row's pairs loaded once for its three value groups.
        const Block8Pairs t = LoadBlock8Pairs(rows.upper, o);
        const Block8Pairs m = LoadBlock8Pairs(rows.middle, o);
        const Block8Pairs l = LoadBlock8Pairs(rows.lower, o);
        __m128i first[3];
        __m128i second[3];
        for (int g = 0; g < 3; ++g) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 8 * g));
            const __m128i tv = Block8Values(t, g, w);
            const __m128i mv = Block8Values(m, g, w);
            const __m128i lv = Block8Values(l, g, w);
            if (rows.lowerValues != nullptr) {
                _mm_store_si128(
                    reinterpret_cast<__m128i*>(rows.lowerValues + 24 * static_cast<size_t>(b) + 8 * g),
                    lv);
            }
            first[g] = ChainVertical(tv, _mm_sub_epi16(tv, mv), k1);
            second[g] = ChainVertical(kSecondLower ? lv : mv, _mm_sub_epi16(mv, lv), k2);
        }
        Store24(rows.first + 24 * static_cast<size_t>(b), first);
        Store24(rows.second + 24 * static_cast<size_t>(b), second);
    }
}

}  // namespace

void LinearChainBlocksC3(const LinearChainRows* rows, uint32_t blocks,
                         const int32_t* columnOffsets, const int16_t* channelWeights) {
    if (BlendFromLower(rows->secondWeight)) {
        ChainBlocks<true>(*rows, blocks, columnOffsets, channelWeights);
    } else {
        ChainBlocks<false>(*rows, blocks, columnOffsets, channelWeights);
    }
}

}  // namespace ZELK_TIER
}  // namespace zelk
