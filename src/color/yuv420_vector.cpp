// YUV 4:2:0 to packed BGR and RGB at the vector tiers, built once per tier.
// Same checks and statuses as the generic tier; the pixels come from the
// 16-bit lane arithmetic of yuv420_lanes.inl. The SSE2 RGB kernel converts
// its leftover blocks with the 16-fraction-bit arithmetic instead, and
// writes through one store variant; from SSSE3 on the RGB kernel has an
// aligned-store variant for 16-byte aligned destinations.
#include "common/tier_unit.h"

#include "color/yuv420_checks.h"
#include "color/yuv420_lanes.inl"
#include "color/yuv420_rows.h"

namespace zelk {
namespace ZELK_TIER {

void Yuv420ToBgrKernel(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                       int32_t dstStep, int32_t halfWidth, int32_t halfHeight) {
    WalkYuv420RowPairs(planes[0], planes[1], planes[2], dst, halfHeight, steps[0], steps[1],
                       steps[2], dstStep,
                       [halfWidth](const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                                   const uint8_t* v, uint8_t* d0, uint8_t* d1) {
                           ConvertRowPairLanes<false, false, false>(y0, y1, u, v, d0, d1,
                                                                    halfWidth);
                       });
}

#if ZELK_HAS_PSHUFB

void Yuv420ToRgbRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t halfWidth,
                        bool dstAligned) {
    if (halfWidth <= 0) return;
    if (dstAligned) {
        ConvertRowPairLanes<true, true, false>(y0, y1, u, v, d0, d1, halfWidth);
    } else {
        ConvertRowPairLanes<true, false, false>(y0, y1, u, v, d0, d1, halfWidth);
    }
}

#else

void Yuv420ToRgbRowPair(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                        const uint8_t* v, uint8_t* d0, uint8_t* d1, int32_t halfWidth) {
    if (halfWidth <= 0) return;
    ConvertRowPairLanes<true, false, true>(y0, y1, u, v, d0, d1, halfWidth);
}

#endif

void Yuv420ToRgbRowLoop(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int32_t halfWidth, int32_t halfHeight, int32_t yStep, int32_t uStep,
                        int32_t vStep, int32_t dstStep) {
    // An image one pixel wide has nothing to convert in any row pair.
    if (halfWidth <= 0) return;
#if ZELK_HAS_PSHUFB
    // Every row, and every group of 48 bytes in it, then starts on a 16-byte
    // boundary.
    const bool dstAligned = dstStep % 16 == 0 && (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
#endif
    WalkYuv420RowPairs(y, u, v, dst, halfHeight, yStep, uStep, vStep, dstStep,
                       [&](const uint8_t* y0, const uint8_t* y1, const uint8_t* u0,
                           const uint8_t* v0, uint8_t* d0, uint8_t* d1) {
#if ZELK_HAS_PSHUFB
                           Yuv420ToRgbRowPair(y0, y1, u0, v0, d0, d1, halfWidth, dstAligned);
#else
                           Yuv420ToRgbRowPair(y0, y1, u0, v0, d0, d1, halfWidth);
#endif
                       });
}

int32_t Yuv420ToBgrC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    const int32_t status = CheckYuv420ToBgrArgs(planes, steps, dst, width, height);
    if (status != StatusOk) return status;
    Yuv420ToBgrKernel(planes, steps, dst, dstStep, width >> 1, height >> 1);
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
