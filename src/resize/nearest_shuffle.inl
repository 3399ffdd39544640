// Tiers with SSSE3 build the leading part of every region row 16 bytes at a
// time: the source bytes of one 16-byte block of destination bytes lie close
// together unless the row shrinks by more than two, so one or two 16-byte
// loads from the lowest of them hold them all, and one byte shuffle per load
// puts them in place. The masks and load offsets depend only on the columns,
// so they are planned once per call.
#include "common/tier_unit.h"

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "resize/nearest_row_layout.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

constexpr int32_t kBlockBytes = 16;

// Block k covers destination bytes 16k to 16k + 15: with p = 16k/3, all of
// pixels p + 1 to p + 4, and pixels p and p + 5 from and up to byte k % 3
// (16k leaves k modulo 3). A cursor walks the blocks in order.
inline int32_t BlockFirstPixel(int32_t k) { return int32_t(int64_t(kBlockBytes) * k / 3); }

struct BlockCursor {
    const int32_t* pixels;  // column indices from pixel p on
    int32_t phase;          // k % 3
};

inline void NextBlock(BlockCursor& block) {
    block.pixels += block.phase == 2 ? 6 : 5;
    block.phase = block.phase == 2 ? 0 : block.phase + 1;
}

// Lowest source byte of a block: that of its first byte, unless its second
// pixel copies the same source pixel and so starts lower.
inline int64_t BlockSourceStart(const BlockCursor& block) {
    const int64_t first = 3 * int64_t(block.pixels[0]) + block.phase;
    const int64_t second = 3 * int64_t(block.pixels[1]);
    return first < second ? first : second;
}

// Source bytes from the lowest to the highest of a block; the highest is
// that of its last byte, unless the pixel before copies the same source
// pixel and so ends higher. Only the block's own bytes count: a row that
// shrinks by two moves 31 source bytes into a block, which one window of 32
// holds, though its six pixels span 33.
inline int64_t BlockSourceSpan(const BlockCursor& block) {
    const int64_t last = 3 * int64_t(block.pixels[5]) + block.phase;
    const int64_t lastButOne = 3 * int64_t(block.pixels[4]) + 2;
    return (last > lastButOne ? last : lastButOne) + 1 - BlockSourceStart(block);
}

// Per value of k % 3: the byte of the packed 16-bit pixel terms each mask
// byte starts from (pixels 0 to 3 of the block in lanes 0 to 3, pixels 4
// and 5 in lanes 6 and 7), and the channel it adds.
alignas(16) constexpr uint8_t kPixelTermBytes[3][16] = {
    {0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 12, 12, 12, 14},
    {0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 12, 12, 12, 14, 14},
    {0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 12, 12, 12, 14, 14, 14}};
alignas(16) constexpr uint8_t kChannels[3][16] = {
    {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},
    {1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1},
    {2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}};

// The mask of a block for a window from source byte `base`: mask byte b
// names source byte 3 * index + channel - base of its pixel, a number from
// 0 to 31 (a pixel term alone can be as low as -2: the bytes of the block
// start within the first pixel). The terms are exact in wrapping 32-bit
// arithmetic, whatever the size of the indices.
inline void WriteBlockMask(uint8_t* mask, const BlockCursor& block, int32_t base) {
    const int32_t* pixels = block.pixels;
    const __m128i start = _mm_set1_epi32(base);
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 2));
    const __m128i firstTerms =
        _mm_sub_epi32(_mm_add_epi32(first, _mm_add_epi32(first, first)), start);
    const __m128i lastTerms = _mm_sub_epi32(_mm_add_epi32(last, _mm_add_epi32(last, last)), start);
    const __m128i terms = _mm_packs_epi32(firstTerms, lastTerms);
    const int32_t phase = block.phase;
    const __m128i v = _mm_add_epi8(
        _mm_shuffle_epi8(terms,
                         _mm_load_si128(reinterpret_cast<const __m128i*>(kPixelTermBytes[phase]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kChannels[phase])));
    // Bytes 16 to 31 of the window: 0x80 | (v - 16), that is v + 0x70.
    const __m128i second = _mm_cmpgt_epi8(v, _mm_set1_epi8(15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask),
                     _mm_add_epi8(v, _mm_and_si128(second, _mm_set1_epi8(0x70))));
}

// Plans the blocks of the region's rows: the longest run of leading blocks
// whose source bytes fit one window of 16 bytes, or, where that is longer,
// of 32, inside the source row. Writes their masks, then their load
// offsets, from `buffer` on and returns the bytes written: 20 per block,
// which with the 4 bytes per remaining column stays within the 4 bytes per
// column the work buffer holds for the columns. A mask byte names a source
// byte of the window; one from the window's second half carries bit 7 and
// is picked by the second load's shuffle with bit 7 flipped.
size_t PlanShuffleBlocks(RowLayout& layout, const int32_t* columnIndices, int32_t srcLength,
                         uint8_t* buffer) {
    const int32_t maxBlocks = int32_t(int64_t(3) * layout.width / kBlockBytes);
    const int64_t srcRowBytes = 3 * int64_t(srcLength);
    // One walk finds both runs: `one` ends at the first block wider than
    // 16 bytes, `two` at the first wider than 32.
    int32_t one = 0;
    int32_t two = 0;
    if (srcRowBytes >= 16) {
        const int64_t widest = srcRowBytes >= 32 ? 32 : 16;
        BlockCursor block = {columnIndices, 0};
        one = -1;
        for (; two < maxBlocks; ++two, NextBlock(block)) {
            const int64_t span = BlockSourceSpan(block);
            if (span > 16 && one < 0) one = two;
            if (span > widest) break;
        }
        if (one < 0) one = two;
        if (widest == 16) two = 0;
    }
    layout.windowBytes = two > one ? 32 : 16;
    layout.blocks = two > one ? two : one;
    layout.firstPixelColumn = BlockFirstPixel(layout.blocks);

    uint8_t* masks = buffer;
    BufferOffset* offsets = reinterpret_cast<BufferOffset*>(buffer + kBlockBytes * layout.blocks);
    const int64_t lastWindowStart = srcRowBytes - layout.windowBytes;
    BlockCursor block = {columnIndices, 0};
    for (int32_t k = 0; k < layout.blocks; ++k, NextBlock(block)) {
        // From the block's lowest source byte, or as far back as keeps the
        // window inside the source row.
        const int64_t start = BlockSourceStart(block);
        const int32_t base = int32_t(start < lastWindowStart ? start : lastWindowStart);
        offsets[k] = base;
        WriteBlockMask(masks + kBlockBytes * k, block, base);
    }
    layout.masks = masks;
    layout.blockOffsets = offsets;
    return size_t(kBlockBytes + sizeof(BufferOffset)) * size_t(layout.blocks);
}

// Prefetches the source line under block k of a row still to come. Its load
// offset names a byte that row's own block reads, so only lines the copy
// uses are fetched, and spread over the row they keep the memory busy
// without holding up the loads of this one.
inline void PrefetchBlockSource(const uint8_t* aheadRow, const BufferOffset* offsets, int32_t k) {
    _mm_prefetch(reinterpret_cast<const char*>(aheadRow + offsets[k]), _MM_HINT_T0);
}

// One 16-byte block of a row: a plain store, or with kStream a
// non-temporal one (the row starts on a 16-byte boundary).
template <bool kStream>
inline void StoreBlock(uint8_t* to, __m128i block) {
    if (kStream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), block);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    }
}

// Block k of a row from its window of kWindowBytes (16 or 32) source bytes.
template <int kWindowBytes>
inline __m128i ShuffleBlock(const uint8_t* srcRow, const RowLayout& layout, int32_t k) {
    const __m128i mask =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(layout.masks + kBlockBytes * k));
    const uint8_t* window = srcRow + layout.blockOffsets[k];
    const __m128i low =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)), mask);
    if (kWindowBytes == 16) return low;
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
    return _mm_or_si128(low, _mm_shuffle_epi8(high, _mm_xor_si128(mask, _mm_set1_epi8(char(0x80)))));
}

#if ZELK_HAS_AVX2
// Blocks k and k + 1 in one register, block k in the low lane: their masks
// lie side by side, and each lane shuffles its own block's window.
inline __m256i LoadWindowPair(const uint8_t* first, const uint8_t* second) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

// The pair from its two blocks' masks, side by side, and their windows.
template <int kWindowBytes>
inline __m256i ShuffleWindowPair(__m256i mask, const uint8_t* first, const uint8_t* second) {
    const __m256i low = _mm256_shuffle_epi8(LoadWindowPair(first, second), mask);
    if (kWindowBytes == 16) return low;
    const __m256i high = LoadWindowPair(first + 16, second + 16);
    return _mm256_or_si256(
        low, _mm256_shuffle_epi8(high, _mm256_xor_si256(mask, _mm256_set1_epi8(char(0x80)))));
}

template <int kWindowBytes>
inline __m256i ShuffleBlockPair(const uint8_t* srcRow, const RowLayout& layout, int32_t k) {
    const __m256i mask =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(layout.masks + kBlockBytes * k));
    const uint8_t* first = srcRow + layout.blockOffsets[k];
    const uint8_t* second = srcRow + layout.blockOffsets[k + 1];
    return ShuffleWindowPair<kWindowBytes>(mask, first, second);
}

// Two blocks in one 32-byte store; with kStream a non-temporal one, which
// needs a 32-byte boundary.
template <bool kStream>
inline void StoreBlockPair(uint8_t* to, __m256i blocks) {
    if (kStream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to), blocks);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), blocks);
    }
}

#if defined(__i386__)
// The pairs of blocks from block k on, as ShuffleBlocks takes them; returns
// the block after the last pair. 32-bit code has seven general registers,
// and code with 256-bit vectors keeps one of them for the frame, which leaves
// six: inside the row loop the pair loop kept four of its pointers on the
// stack and read them back with every pair (14 loads and prefetches a pair,
// against 10 in 64-bit code). In a function of its own, one pointer walks the
// offsets, and the masks and destination blocks, 16 bytes to every 4 of
// offsets, lie at 4 times it plus a constant (in wrapping address
// arithmetic); with the mask read once, 11 a pair.
template <bool kPrefetch, bool kStream, bool kTwin, int kWindowBytes>
__attribute__((noinline)) int32_t ShuffleBlockPairs(const uint8_t* srcRow,
                                                    const uint8_t* aheadRow, uint8_t* dstRow,
                                                    ptrdiff_t twinOffset,
                                                    const RowLayout& layout, int32_t k) {
    const int32_t end = k + ((layout.blocks - k) & ~1);
    const uintptr_t offsets = reinterpret_cast<uintptr_t>(layout.blockOffsets);
    const uintptr_t masks = reinterpret_cast<uintptr_t>(layout.masks) - 4 * offsets;
    const uintptr_t to = reinterpret_cast<uintptr_t>(dstRow) - 4 * offsets;
    const BufferOffset* last = layout.blockOffsets + end;
    for (const BufferOffset* at = layout.blockOffsets + k; at != last; at += 2) {
        const uintptr_t blocks = 4 * reinterpret_cast<uintptr_t>(at);
        if (kPrefetch) {
            _mm_prefetch(reinterpret_cast<const char*>(aheadRow + at[0]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(aheadRow + at[1]), _MM_HINT_T0);
        }
        __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks + masks));
        __asm__("" : "+x"(mask));  // one load, not one per use
        const __m256i pair =
            ShuffleWindowPair<kWindowBytes>(mask, srcRow + at[0], srcRow + at[1]);
        uint8_t* pairTo = reinterpret_cast<uint8_t*>(blocks + to);
        StoreBlockPair<kStream>(pairTo, pair);
        if (kTwin) StoreBlockPair<kStream>(pairTo + twinOffset, pair);
    }
    return end;
}
#endif
#endif

// The leading blocks of a region row from srcRow, with windows of
// kWindowBytes; with kPrefetch, aheadRow is the source row of a later region
// row (or of the last one, near the end), whose lines are prefetched as it
// goes; with kStream the blocks are stored past the caches; with kTwin each
// block is stored a second time, twinOffset bytes on, in the next region row
// of the same source row. Tiers with AVX2 store two blocks at a time: a
// streamed row whose start lies between two 32-byte boundaries stores its
// first block alone, so that the pairs after it fill whole halves of lines.
// The write-combining of 16-byte streaming stores, four to a line written
// one after another, falls well short of that of 32-byte ones: a streamed
// 320x240 to 640x480 enlargement took about 1.5 times as long with them.
template <bool kPrefetch, bool kStream, bool kTwin, int kWindowBytes>
inline void ShuffleBlocks(const uint8_t* srcRow, const uint8_t* aheadRow, uint8_t* dstRow,
                          ptrdiff_t twinOffset, const RowLayout& layout) {
    (void)twinOffset;  // read only by twins
    const BufferOffset* offsets = layout.blockOffsets;
    const int32_t blocks = layout.blocks;
    int32_t k = 0;
#if ZELK_HAS_AVX2
    if (kStream && blocks > 0 && (reinterpret_cast<uintptr_t>(dstRow) & kBlockBytes) != 0) {
        if (kPrefetch) PrefetchBlockSource(aheadRow, offsets, 0);
        const __m128i block = ShuffleBlock<kWindowBytes>(srcRow, layout, 0);
        StoreBlock<kStream>(dstRow, block);
        if (kTwin) StoreBlock<kStream>(dstRow + twinOffset, block);
        k = 1;
    }
#if defined(__i386__)
    k = ShuffleBlockPairs<kPrefetch, kStream, kTwin, kWindowBytes>(srcRow, aheadRow, dstRow,
                                                                  twinOffset, layout, k);
#else
    for (; k + 2 <= blocks; k += 2) {
        if (kPrefetch) {
            PrefetchBlockSource(aheadRow, offsets, k);
            PrefetchBlockSource(aheadRow, offsets, k + 1);
        }
        const __m256i pair = ShuffleBlockPair<kWindowBytes>(srcRow, layout, k);
        StoreBlockPair<kStream>(dstRow + kBlockBytes * k, pair);
        if (kTwin) StoreBlockPair<kStream>(dstRow + twinOffset + kBlockBytes * k, pair);
    }
#endif
#endif
    for (; k < blocks; ++k) {
        if (kPrefetch) PrefetchBlockSource(aheadRow, offsets, k);
        const __m128i block = ShuffleBlock<kWindowBytes>(srcRow, layout, k);
        StoreBlock<kStream>(dstRow + kBlockBytes * k, block);
        if (kTwin) StoreBlock<kStream>(dstRow + twinOffset + kBlockBytes * k, block);
    }
}

// The leading blocks of a region row (ShuffleBlocks), by the window size
// the plan chose.
template <bool kPrefetch, bool kStream, bool kTwin>
inline void ShuffleRowBlocksC3(const uint8_t* srcRow, const uint8_t* aheadRow, uint8_t* dstRow,
                               ptrdiff_t twinOffset, const RowLayout& layout) {
    if (layout.windowBytes == 16) {
        ShuffleBlocks<kPrefetch, kStream, kTwin, 16>(srcRow, aheadRow, dstRow, twinOffset, layout);
    } else {
        ShuffleBlocks<kPrefetch, kStream, kTwin, 32>(srcRow, aheadRow, dstRow, twinOffset, layout);
    }
}

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
