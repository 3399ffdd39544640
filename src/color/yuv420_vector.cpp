// YUV 4:2:0 to packed BGR and RGB at the vector tiers, built once per tier.
// Same checks and statuses as the generic tier; the pixels come from the
// 16-bit lane arithmetic of yuv420_lanes.inl. The SSE2 RGB kernel converts
// its leftover blocks with the 16-fraction-bit arithmetic instead, and
// writes through one store variant; from SSSE3 on both kernels have aligned
// and non-temporal store variants for 16-byte aligned destinations. Every
// tier prefetches the next row pair's source bytes while it converts a pair.
#include "common/tier_unit.h"

#include "color/yuv420_checks.h"
#include "color/yuv420_lanes.inl"
#include "color/yuv420_rows.h"

namespace zelk {
namespace ZELK_TIER {

namespace {

#if ZELK_HAS_PSHUFB
// From this many destination bytes on, stores go past the caches. A cold
// destination then costs no read of every line before it is overwritten,
// which roughly halves a cold frame's time; a hot one loses nothing, as the
// kernels are bound by their arithmetic, not by the stores, from there on
// (measured on 640x480 and larger frames). Below it the whole result fits a
// core's second-level cache, where a caller that reads it next finds it.
constexpr int64_t kStreamBytes = int64_t(512) << 10;

// Aligned stores need every row, and every group of 48 bytes in it, to
// start on a 16-byte boundary; the AVX2 tier streams 32-byte vectors, so
// there its groups of 96 bytes must start on a 32-byte boundary.
int ChooseStore(const uint8_t* dst, int32_t dstStep, int32_t halfWidth, int32_t halfHeight) {
    if (dstStep % 16 != 0 || (reinterpret_cast<uintptr_t>(dst) & 15) != 0) return StoreUnaligned;
    const int64_t bytes = int64_t(12) * halfWidth * halfHeight;
    if (bytes < kStreamBytes) return StoreAligned;
#if ZELK_HAS_AVX2
    if (dstStep % 32 != 0 || (reinterpret_cast<uintptr_t>(dst) & 31) != 0) return StoreAligned;
#endif
    return StoreStream;
}
#endif

template <bool kRgb, int kStore>
void ConvertRowPairs(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                     int32_t halfWidth, int32_t halfHeight, int32_t yStep, int32_t uStep,
                     int32_t vStep, int32_t dstStep) {
    WalkYuv420RowPairsAhead(
        y, u, v, dst, halfHeight, yStep, uStep, vStep, dstStep,
        [halfWidth](const uint8_t* y0, const uint8_t* y1, const uint8_t* u0, const uint8_t* v0,
                    uint8_t* d0, uint8_t* d1, const Yuv420SourceRows& ahead) {
#if ZELK_HAS_PSHUFB
            ConvertRowPairLanes<kRgb, kStore, false>(y0, y1, u0, v0, d0, d1, halfWidth, ahead);
#else
            // Without a byte shuffle the RGB leftovers take the
            // 16-fraction-bit arithmetic.
            ConvertRowPairLanes<kRgb, kStore, kRgb>(y0, y1, u0, v0, d0, d1, halfWidth, ahead);
#endif
        });
    // Non-temporal stores are weakly ordered: make them visible before the
    // caller's next store, as ordinary ones would be.
    if (kStore == StoreStream) _mm_sfence();
}

template <bool kRgb>
void ConvertImage(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                  int32_t halfWidth, int32_t halfHeight, int32_t yStep, int32_t uStep,
                  int32_t vStep, int32_t dstStep) {
    // An image one pixel wide has nothing to convert in any row pair.
    if (halfWidth <= 0) return;
#if ZELK_HAS_PSHUFB
    switch (ChooseStore(dst, dstStep, halfWidth, halfHeight)) {
        case StoreStream:
            ConvertRowPairs<kRgb, StoreStream>(y, u, v, dst, halfWidth, halfHeight, yStep, uStep,
                                               vStep, dstStep);
            return;
        case StoreAligned:
            ConvertRowPairs<kRgb, StoreAligned>(y, u, v, dst, halfWidth, halfHeight, yStep,
                                                uStep, vStep, dstStep);
            return;
        default:
            break;
    }
#endif
    ConvertRowPairs<kRgb, StoreUnaligned>(y, u, v, dst, halfWidth, halfHeight, yStep, uStep,
                                          vStep, dstStep);
}

}  // namespace

int32_t Yuv420ToBgrC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    const int32_t status = CheckYuv420ToBgrArgs(planes, steps, dst, width, height);
    if (status != StatusOk) return status;
    ConvertImage<false>(planes[0], planes[1], planes[2], dst, width >> 1, height >> 1, steps[0],
                        steps[1], steps[2], dstStep);
    return Yuv420FinalStatus(width, height);
}

int32_t Yuv420ToRgbC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
    const int32_t status = CheckYuv420ToRgbArgs(planes, steps, dst, width, height);
    if (status != StatusOk) return status;
    ConvertImage<true>(planes[0], planes[1], planes[2], dst, width >> 1, height >> 1, steps[0],
                       steps[1], steps[2], dstStep);
    return Yuv420FinalStatus(width, height);
}

}  // namespace ZELK_TIER
}  // namespace zelk
