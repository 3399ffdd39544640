// The pixel copy of the nearest-neighbour resize: region pixel (i, j) is the
// three bytes at src + rowOffsets[i] + columnOffsets[j]. Rows are written top
// to bottom, and no byte outside the region is written.
#include "common/tier_unit.h"

#include <stdint.h>
#include <string.h>

#if ZELK_HAS_SSE2
#include <immintrin.h>
#endif

#include "resize/nearest_row_layout.h"
#include "resize/resize_region.h"

#if ZELK_HAS_PSHUFB
#include "resize/nearest_shuffle.inl"
#endif

namespace zelk {
namespace ZELK_TIER {

namespace {

inline void CopyPixel(uint8_t* to, const uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The pixel and the byte after it in one move. Only for a source pixel that
// is not the last of its row and a destination pixel whose following byte
// the next pixel of the row rewrites.
inline void CopyPixelAndNextByte(uint8_t* to, const uint8_t* from) {
    uint32_t bytes;
    memcpy(&bytes, from, sizeof bytes);
    memcpy(to, &bytes, sizeof bytes);
}

// Region columns from layout.firstPixelColumn on: those before
// layout.wideColumns by 4-byte moves, the rest byte by byte. With kPrefetch,
// where the tier can prefetch, each group of four prefetches the source
// line of its first pixel in aheadRow, the source row of a later region row.
template <bool kPrefetch>
inline void CopyRowPixelsC3(const uint8_t* srcRow, const uint8_t* aheadRow, uint8_t* dstRow,
                            const RowLayout& layout) {
    (void)aheadRow;  // read only where the tier can prefetch
    const BufferOffset* offsets = layout.columnOffsets;
    const int32_t count = layout.width - layout.firstPixelColumn;
    const int32_t wide = layout.wideColumns > layout.firstPixelColumn
                             ? layout.wideColumns - layout.firstPixelColumn
                             : 0;
    uint8_t* to = dstRow + size_t(3) * size_t(layout.firstPixelColumn);
    int32_t j = 0;
    for (; j + 4 <= wide; j += 4, to += 12) {
#if ZELK_HAS_SSE2
        if (kPrefetch) {
            _mm_prefetch(reinterpret_cast<const char*>(aheadRow + offsets[j]), _MM_HINT_T0);
        }
#endif
        CopyPixelAndNextByte(to, srcRow + offsets[j]);
        CopyPixelAndNextByte(to + 3, srcRow + offsets[j + 1]);
        CopyPixelAndNextByte(to + 6, srcRow + offsets[j + 2]);
        CopyPixelAndNextByte(to + 9, srcRow + offsets[j + 3]);
    }
    for (; j < wide; ++j, to += 3) CopyPixelAndNextByte(to, srcRow + offsets[j]);
    for (; j < count; ++j, to += 3) CopyPixel(to, srcRow + offsets[j]);
}

// A row built from the source: with kPrefetch, the lines of aheadRow are
// prefetched as it goes; with kStream, its blocks go past the caches.
template <bool kPrefetch, bool kStream>
inline void BuildRowC3(const uint8_t* srcRow, const uint8_t* aheadRow, uint8_t* dstRow,
                       const RowLayout& layout) {
#if ZELK_HAS_PSHUFB
    ShuffleRowBlocksC3<kPrefetch, kStream, false>(srcRow, aheadRow, dstRow, 0, layout);
#endif
    CopyRowPixelsC3<kPrefetch>(srcRow, aheadRow, dstRow, layout);
}

#if ZELK_HAS_PSHUFB
// Two streamed region rows of one source row, twinOffset bytes apart: each
// block is shuffled once and stored in both, so the second row costs its
// stores alone.
inline void BuildTwinRowsC3(const uint8_t* srcRow, uint8_t* dstRow, ptrdiff_t twinOffset,
                            const RowLayout& layout) {
    ShuffleRowBlocksC3<false, true, true>(srcRow, srcRow, dstRow, twinOffset, layout);
    CopyRowPixelsC3<false>(srcRow, srcRow, dstRow, layout);
    CopyRowPixelsC3<false>(srcRow, srcRow, dstRow + twinOffset, layout);
}
#endif

// A region row whose source row is the previous region row's holds the same
// bytes, so it is taken from that row, already in cache. memmove: rows of a
// destination whose step is shorter than a row overlap. Rows whose blocks
// stream (layout.streamBlocks) are all built from the source, whose row is
// the one in cache then; with `twins`, two such rows of one source row are
// built together (BuildTwinRowsC3).
//
// Where the region skips source rows (layout.prefetchRows), a row built
// from the source also prefetches the lines of the source row of the region
// row kPrefetchRowsAhead on (every region row has a source row of its own
// then). A small frame that comes from memory would otherwise wait for each
// of its rows in turn: each row read after a gap starts a new stream that
// the hardware prefetcher has yet to detect. One row ahead leaves too
// little time: a 640x480 to 320x240 reduction from memory takes about 1.15
// times as long as with two (three gain nothing more).
constexpr int32_t kPrefetchRowsAhead = 2;

template <bool kStream>
void CopyRowsC3(const uint8_t* src, uint8_t* dst, int32_t dstStep, int32_t height,
                const BufferOffset* rowOffsets, const RowLayout& layout, bool twins) {
    (void)twins;  // read only where the tier streams
    const size_t rowBytes = size_t(3) * size_t(layout.width);
    uint8_t* previous = nullptr;
    for (int32_t i = 0; i < height; ++i) {
        uint8_t* dstRow = dst + ByteOffset(dstStep, i);
        const uint8_t* srcRow = src + rowOffsets[i];
        if (!kStream && i > 0 && rowOffsets[i] == rowOffsets[i - 1]) {
            memmove(dstRow, previous, rowBytes);
#if ZELK_HAS_PSHUFB
        } else if (kStream && twins && i + 1 < height && rowOffsets[i + 1] == rowOffsets[i]) {
            BuildTwinRowsC3(srcRow, dstRow, ByteOffset(dstStep, 1), layout);
            ++i;
#endif
        } else if (layout.prefetchRows) {
            const int32_t ahead = i + kPrefetchRowsAhead < height ? i + kPrefetchRowsAhead
                                                                  : height - 1;
            BuildRowC3<true, kStream>(srcRow, src + rowOffsets[ahead], dstRow, layout);
        } else {
            BuildRowC3<false, kStream>(srcRow, srcRow, dstRow, layout);
        }
        previous = dstRow;
    }
}

void CopyPixelsC3(const uint8_t* src, uint8_t* dst, int32_t dstStep, int32_t height,
                  const BufferOffset* rowOffsets, const RowLayout& layout) {
#if ZELK_HAS_PSHUFB
    if (layout.streamBlocks) {
        // Twins must lie the same way about the boundaries the stores
        // need, which 32-byte stores (AVX2) meet only with a step of whole
        // 32 bytes.
        const bool twins = ZELK_HAS_AVX2 == 0 || dstStep % 32 == 0;
        CopyRowsC3<true>(src, dst, dstStep, height, rowOffsets, layout, twins);
        // Non-temporal stores are weakly ordered: make them visible before
        // the caller's next store, as ordinary ones would be.
        _mm_sfence();
        return;
    }
#endif
    CopyRowsC3<false>(src, dst, dstStep, height, rowOffsets, layout, false);
}

#if UINTPTR_MAX > 0xFFFFFFFFu
// Sources whose byte offsets do not fit 32 bits (more than 2 GiB apart):
// every address straight from the index tables, in pointer-width arithmetic.
void CopyPixelsFromIndicesC3(const uint8_t* origin, int32_t srcStep, uint8_t* dst,
                             int32_t dstStep, int32_t width, int32_t height,
                             const int32_t* rowIndices, const int32_t* columnIndices) {
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* srcRow = origin + ByteOffset(srcStep, rowIndices[i]);
        uint8_t* to = dst + ByteOffset(dstStep, i);
        for (int32_t j = 0; j < width; ++j, to += 3) {
            CopyPixel(to, srcRow + ByteOffset(3, columnIndices[j]));
        }
    }
}
#endif

}  // namespace

}  // namespace ZELK_TIER
}  // namespace zelk
