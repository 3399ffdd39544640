// Dispatched engine routines: each forwards its arguments unchanged to the
// variant of the selected tier. The tables are exposed for tests.
#pragma once

#include "common/routines.h"

namespace zelk {

extern const QueryResizeSizesFn kQueryResizeSizesTable[kTierCount];
extern const InitResizeFn kInitResizeNearestTable[kTierCount];
extern const QueryResizeBufferSizeFn kQueryResizeBufferSizeTable[kTierCount];
extern const ResizeNearestC3Fn kResizeNearestC3Table[kTierCount];
extern const InitResizeFn kInitResizeLinearTable[kTierCount];
extern const ResizeLinearC3Fn kResizeLinearC3Table[kTierCount];
extern const AlignedAllocFn kAlignedAllocTable[kTierCount];
extern const AlignedFreeFn kAlignedFreeTable[kTierCount];
extern const Yuv420ToC3Fn kYuv420ToBgrC3Table[kTierCount];
extern const Yuv420ToC3Fn kYuv420ToRgbC3Table[kTierCount];

int32_t QueryResizeSizes(ImageSize srcSize, ImageSize dstSize, int32_t kind,
                         int32_t antialiasing, uint32_t* specSize, uint32_t* setupBufferSize);
int32_t InitResizeNearest(ImageSize srcSize, ImageSize dstSize, uint8_t* spec);
int32_t QueryResizeBufferSize(const uint8_t* spec, ImageSize dstSize, int32_t channels,
                              uint32_t* bufferSize);
int32_t ResizeNearestC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                        ImagePoint dstOffset, ImageSize dstSize, const uint8_t* spec,
                        uint8_t* buffer);
int32_t InitResizeLinear(ImageSize srcSize, ImageSize dstSize, uint8_t* spec);
int32_t ResizeLinearC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                       ImagePoint dstOffset, ImageSize dstSize, int32_t border,
                       const uint8_t* borderValue, const uint8_t* spec, uint8_t* buffer);
uint8_t* AlignedAlloc(int32_t size);
void AlignedFree(void* ptr);
int32_t Yuv420ToBgrC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
int32_t Yuv420ToRgbC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);

}  // namespace zelk
