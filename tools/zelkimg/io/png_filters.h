// The row filters of PNG and the adaptive choice among them: for each row,
// the filter whose bytes, read as signed, have the smallest sum of
// magnitudes (the minimum-sum-of-absolute-differences rule, the one libpng's
// adaptive choice uses; ties go to the earlier filter in the order None,
// Sub, Up, Average, Paeth). Written as plain loops over whole rows, which
// the compiler turns into vector code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelkimg {

enum PngFilter {
    PngFilterNone = 0,
    PngFilterSub = 1,
    PngFilterUp = 2,
    PngFilterAverage = 3,
    PngFilterPaeth = 4,
};
constexpr int kPngFilterCount = 5;

// Room for each filter's version of one row, each with its filter byte in
// front, for rows of rowBytes bytes of 3-byte pixels, and the filters that
// can be chosen: as in libpng, a picture of one row tries only None and
// Sub, one of one column only None and Up.
struct PngFilterRows {
    size_t rowBytes;
    bool tried[kPngFilterCount];
    std::vector<uint8_t> candidates[kPngFilterCount];
    std::vector<uint8_t> zeros;  // the row above the first
};
void PreparePngFilterRows(size_t rowBytes, int32_t height, PngFilterRows* rows);

// Filters row (above: the row before it, or null for the first) with the
// adaptive choice. Returns the chosen row with its filter byte first:
// rowBytes + 1 bytes inside *rows.
const uint8_t* FilterPngRow(const uint8_t* row, const uint8_t* above, PngFilterRows* rows);

}  // namespace zelkimg
