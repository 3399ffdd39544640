// The call of ExportCase through the exports this program links: kept apart
// from the cases and their references, so that programs which reach the
// library only by LoadLibrary or dlopen can use those without it.
#include "ZelkImageUtils.h"
#include "export_case.h"

namespace zelk {
namespace test {

int32_t CallExport(ExportImages& im) {
    const ExportCase& c = im.c;
    switch (c.kind) {
        case ExportKind::Nearest:
            return ResizeRGB24Nearest(im.planes[0].row0(), im.planes[0].step, c.srcWidth,
                                      c.srcHeight, im.dst.row0(), im.dst.step, c.dstWidth,
                                      c.dstHeight);
        case ExportKind::Linear:
            return ResizeRGB24Linear(im.planes[0].row0(), im.planes[0].step, c.srcWidth,
                                     c.srcHeight, im.dst.row0(), im.dst.step, c.dstWidth,
                                     c.dstHeight);
        case ExportKind::Bgr:
        case ExportKind::Rgb: {
            const uint8_t* const planes[3] = {im.planes[0].row0(), im.planes[1].row0(),
                                              im.planes[2].row0()};
            const int32_t steps[3] = {im.planes[0].step, im.planes[1].step, im.planes[2].step};
            return c.kind == ExportKind::Bgr
                       ? ConvertYUV420ToBGR(planes, steps, im.dst.row0(), im.dst.step,
                                            c.srcWidth, c.srcHeight)
                       : ConvertYUV420ToRGB(planes, steps, im.dst.row0(), im.dst.step,
                                            c.srcWidth, c.srcHeight);
        }
    }
    return -1;
}

}  // namespace test
}  // namespace zelk
