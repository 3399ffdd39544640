// How the nearest-neighbour copy builds each region row, planned once per
// call from the column indices and kept in the work buffer.
#pragma once

#include <stdint.h>

namespace zelk {

// The work buffer is the caller's bytes: its tables make no alignment claim.
typedef int32_t BufferOffset __attribute__((aligned(1)));

struct RowLayout {
    int32_t width;  // region columns
    // Leading 16-byte blocks of every row, built by byte shuffles (tiers with
    // SSSE3): block k reads windowBytes (16 or 32) source bytes from
    // blockOffsets[k] and picks its bytes with masks[16k] to masks[16k + 15].
    int32_t blocks;
    int32_t windowBytes;
    const uint8_t* masks;
    const BufferOffset* blockOffsets;
    // The columns after the blocks, pixel by pixel; entry 0 of
    // columnOffsets belongs to column firstPixelColumn. Columns before
    // wideColumns may move four bytes at once.
    int32_t firstPixelColumn;
    int32_t wideColumns;
    const BufferOffset* columnOffsets;
    // Whether rows built from the source prefetch the next source row: only
    // where the region skips source rows. Rows read one after another need
    // no help from software, and in cache the prefetches would only cost.
    bool prefetchRows;
    // Whether the blocks go past the caches (non-temporal stores of 16
    // bytes, or of 32 with AVX2, every row starting on a 16-byte boundary),
    // and every row, a repeated one too, is built from the source: a row
    // just streamed out is no longer in the cache to be copied from.
    bool streamBlocks;
};

}  // namespace zelk
