// YUV 4:2:0 to packed BGR and RGB at the generic tier: 32-bit integers with
// 16 fraction bits, saturation by table. BGR rounds all three channels down;
// RGB rounds red and blue to nearest.
#include "common/tier_unit.h"

#include "color/yuv420_checks.h"
#include "color/yuv420_rows.h"
#include "color/yuv420_scalar.h"

namespace zelk {
namespace ZELK_TIER {

static void Yuv420ToRgbRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                               const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t halfWidth) {
    ConvertScalarBlocks(y0, y1, u, v, d0, d1, halfWidth, kScalarHalf, true);
}

static void Yuv420ToRgbRowLoop(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                               uint8_t* dst, int32_t halfWidth, int32_t halfHeight,
                               int32_t yStep, int32_t uStep, int32_t vStep, int32_t dstStep) {
    // An image one pixel wide has nothing to convert in any row pair.
    if (halfWidth <= 0) return;
    WalkYuv420RowPairs(y, u, v, dst, halfHeight, yStep, uStep, vStep, dstStep,
                       [halfWidth](const uint8_t* y0, const uint8_t* y1, const uint8_t* u0,
                                   const uint8_t* v0, uint8_t* d0, uint8_t* d1) {
                           Yuv420ToRgbRowPair(y0, y1, u0, v0, d0, d1, halfWidth);
                       });
}

int32_t Yuv420ToBgrC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    const int32_t status = CheckYuv420ToBgrArgs(planes, steps, dst, width, height);
    if (status != StatusOk) return status;
    const int32_t halfWidth = width >> 1;
    WalkYuv420RowPairs(planes[0], planes[1], planes[2], dst, height >> 1, steps[0], steps[1],
                       steps[2], dstStep,
                       [halfWidth](const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                   const uint8_t* v, uint8_t* d0, uint8_t* d1) {
                           ConvertScalarBlocks(y0, y1, u, v, d0, d1, halfWidth, 0, false);
                       });
    return Yuv420FinalStatus(width, height);
}

int32_t Yuv420ToRgbC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    const int32_t status = CheckYuv420ToRgbArgs(planes, steps, dst, width, height);
    if (status != StatusOk) return status;
    Yuv420ToRgbRowLoop(planes[0], planes[1], planes[2], dst, width >> 1, height >> 1, steps[0],
                       steps[1], steps[2], dstStep);
    return Yuv420FinalStatus(width, height);
}

}  // namespace ZELK_TIER
}  // namespace zelk
