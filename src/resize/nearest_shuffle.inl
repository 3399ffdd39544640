// Tiers with SSSE3 build the leading part of every region row 16 bytes at a
// time: the source pixels of one 16-byte block of destination bytes lie
// close together unless the row shrinks by about two or more, so one or two
// 16-byte loads from the block's first source pixel hold them all, and one
// byte shuffle per load puts them in place. The masks and load offsets
// depend only on the columns, so they are planned once per call.
#include "common/tier_unit.h"

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "resize/nearest_row_layout.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

constexpr int32_t kBlockBytes = 16;

// Block k covers destination bytes 16k to 16k + 15: pixels 16k/3 to
// (16k + 15)/3.
inline int32_t BlockFirstPixel(int32_t k) { return int32_t(int64_t(kBlockBytes) * k / 3); }
inline int32_t BlockLastPixel(int32_t k) {
    return int32_t((int64_t(kBlockBytes) * k + kBlockBytes - 1) / 3);
}

// The longest run of leading blocks whose source bytes lie within `window`
// bytes from the block's first source pixel, with the whole window inside
// the source row.
int32_t CountBlocksWithin(const int32_t* columnIndices, int32_t maxBlocks, int32_t window,
                          int64_t srcRowBytes) {
    int32_t k = 0;
    for (; k < maxBlocks; ++k) {
        const int64_t first = 3 * int64_t(columnIndices[BlockFirstPixel(k)]);
        const int64_t end = 3 * int64_t(columnIndices[BlockLastPixel(k)]) + 3;
        if (end - first > window || first + window > srcRowBytes) break;
    }
    return k;
}

// Plans the blocks of the region's rows and writes their masks, then their
// load offsets, from `buffer` on. Returns the bytes written: 20 per block,
// which with the 4 bytes per remaining column stays within the 4 bytes per
// column the work buffer holds for the columns. A mask byte names a source
// byte of the window; one from the window's second half carries bit 7 and
// is picked by the second load's shuffle with bit 7 flipped.
size_t PlanShuffleBlocks(RowLayout& layout, const int32_t* columnIndices, int32_t srcLength,
                         uint8_t* buffer) {
    const int32_t maxBlocks = int32_t(int64_t(3) * layout.width / kBlockBytes);
    const int64_t srcRowBytes = 3 * int64_t(srcLength);
    const int32_t one = CountBlocksWithin(columnIndices, maxBlocks, 16, srcRowBytes);
    const int32_t two =
        one == maxBlocks ? one : CountBlocksWithin(columnIndices, maxBlocks, 32, srcRowBytes);
    layout.windowBytes = two > one ? 32 : 16;
    layout.blocks = two > one ? two : one;
    layout.firstPixelColumn = BlockFirstPixel(layout.blocks);

    uint8_t* masks = buffer;
    BufferOffset* offsets = reinterpret_cast<BufferOffset*>(buffer + kBlockBytes * layout.blocks);
    for (int32_t k = 0; k < layout.blocks; ++k) {
        const int32_t base = 3 * columnIndices[BlockFirstPixel(k)];
        offsets[k] = base;
        for (int32_t b = 0; b < kBlockBytes; ++b) {
            const int32_t byte = kBlockBytes * k + b;
            const int32_t v = 3 * columnIndices[byte / 3] + byte % 3 - base;
            masks[kBlockBytes * k + b] = uint8_t(v < 16 ? v : 0x80 | (v - 16));
        }
    }
    layout.masks = masks;
    layout.blockOffsets = offsets;
    return size_t(kBlockBytes + sizeof(BufferOffset)) * size_t(layout.blocks);
}

inline void ShuffleRowBlocksC3(const uint8_t* srcRow, uint8_t* dstRow, const RowLayout& layout) {
    const uint8_t* masks = layout.masks;
    const BufferOffset* offsets = layout.blockOffsets;
    const int32_t blocks = layout.blocks;
    if (layout.windowBytes == 16) {
        for (int32_t k = 0; k < blocks; ++k) {
            const __m128i mask =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + kBlockBytes * k));
            const __m128i window =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcRow + offsets[k]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + kBlockBytes * k),
                             _mm_shuffle_epi8(window, mask));
        }
        return;
    }
    const __m128i flip = _mm_set1_epi8(char(0x80));
    for (int32_t k = 0; k < blocks; ++k) {
        const __m128i mask =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + kBlockBytes * k));
        const uint8_t* window = srcRow + offsets[k];
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstRow + kBlockBytes * k),
                         _mm_or_si128(_mm_shuffle_epi8(low, mask),
                                      _mm_shuffle_epi8(high, _mm_xor_si128(mask, flip))));
    }
}

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
