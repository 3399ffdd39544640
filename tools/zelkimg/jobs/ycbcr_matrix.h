// The YCbCr matrices of BT.601 and BT.709, computed here rather than by the
// library, for video made with them. With u = Cb - 128 and v = Cr - 128 at
// full range, and Kg = 1 - Kr - Kb:
//   R = Y + 2 (1 - Kr) v
//   G = Y - (2 Kb (1 - Kb) u + 2 Kr (1 - Kr) v) / Kg
//   B = Y + 2 (1 - Kb) u
// BT.601: Kr 0.299, Kb 0.114 (R = Y + 1.402 v, G = Y - 0.344136 u -
// 0.714136 v, B = Y + 1.772 u). BT.709: Kr 0.2126, Kb 0.0722 (1.5748,
// 0.187324, 0.468124, 1.8556). Limited range first takes Y to
// (Y - 16) * 255 / 219 and u, v to (C - 128) * 255 / 224, in the same
// formula. Each channel is the exact rational value of the formula, rounded
// to nearest with halves up, then clamped to 0-255; every chroma sample
// covers its 2x2 block of pixels, as in the library's conversion.
#pragma once

#include <cstdint>
#include <string>

#include "core/i420_layout.h"
#include "jobs/color_range.h"

namespace zelkimg {

enum ColorMatrix {
    MatrixLibrary,  // the library's own conversion (its fixed analogue-YUV factors)
    MatrixBt601,
    MatrixBt709,
};

// "library", "bt601" (also "601", "smpte170m"), "bt709" (also "709").
// Returns 1, or 0 for anything else.
int ParseMatrixName(const std::string& name, ColorMatrix* matrix);

// A value n / denominator as a whole part and a remainder in
// [0, denominator), so that sums of parts round without dividing.
struct SplitValue {
    int32_t whole;
    int64_t part;
};

// Every term of the formula for one matrix and range, over one common
// denominator: the luma term of each sample value, shared by the three
// channels, and the chroma terms of each channel (the rounding half is
// folded into redV, greenU and blueU).
struct YcbcrTables {
    int64_t denominator;
    SplitValue luma[256];
    SplitValue redV[256];
    SplitValue greenU[256];
    SplitValue greenV[256];
    SplitValue blueU[256];
};

// matrix is MatrixBt601 or MatrixBt709, range RangeFull or RangeLimited.
void BuildYcbcrTables(ColorMatrix matrix, ColorRange range, YcbcrTables* tables);

// Converts the even part of a frame stored as in I420Layout into rows of
// 3 * evenWidth bytes, R,G,B or (bgr) B,G,R.
void ConvertFrameYcbcr(const I420Layout& layout, const uint8_t* frame, const YcbcrTables& tables,
                       int bgr, uint8_t* packed);

}  // namespace zelkimg
