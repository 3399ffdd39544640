/*
 * Converts one planar frame to packed RGB or BGR along one of two paths chosen by the matrix.
 * PlanFrameColour runs once before the frames; ConvertFrameColour then reads that plan for each
 * frame.
 */
#include "jobs/frame_convert.h"

#include "ZelkImageUtils.h"

namespace zelkimg {

int ConvertFrameEvenPart(const I420Layout& layout, const uint8_t* frame, OutputFormat format,
                         uint8_t* packed) {
    const uint8_t* const planes[3] = {frame, frame + layout.lumaBytes,
                                      frame + layout.lumaBytes + layout.chromaBytes};
    // The steps keep the stored row lengths even when the converted width is smaller, so an odd
    // last column is skipped and rows stay aligned.
    const int32_t steps[3] = {layout.width, layout.chromaWidth, layout.chromaWidth};
    // The exports report an odd size as a failure even though they convert
    // its even part, so they are only ever given the even part.
    const int32_t width = layout.width & ~1;
    const int32_t height = layout.height & ~1;
    if (format == OutputBgr) return ConvertYUV420ToBGR(planes, steps, packed, 3 * width, width, height);
    return ConvertYUV420ToRGB(planes, steps, packed, 3 * width, width, height);
}

void PlanFrameColour(ColorMatrix matrix, ColorRange range, FrameColour* colour) {
    colour->matrix = matrix;
    colour->range = range;
    if (matrix != MatrixLibrary) BuildYcbcrTables(matrix, range, &colour->tables);
}

int ConvertFrameColour(const I420Layout& layout, uint8_t* frame, const FrameColour& colour,
                       OutputFormat format, uint8_t* packed) {
    // The range is already built into these tables, so the frame must not be spread first.
    if (colour.matrix != MatrixLibrary) {
        ConvertFrameYcbcr(layout, frame, colour.tables, format == OutputBgr, packed);
        return 1;
    }
    if (colour.range == RangeLimited) ExpandLimitedRange(layout, frame);
    return ConvertFrameEvenPart(layout, frame, format, packed);
}

}  // namespace zelkimg
