// Signatures of every dispatched engine routine, and the declarations of
// each tier's variants. A tier's variants live in a namespace named after
// the tier, so code compiled for one instruction set never links into
// another tier's calls.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace zelk {

using QueryResizeSizesFn = int32_t (*)(ImageSize srcSize, ImageSize dstSize, int32_t kind,
                                       int32_t antialiasing, uint32_t* specSize,
                                       uint32_t* setupBufferSize);
using QueryResizeBufferSizeFn = int32_t (*)(const uint8_t* spec, ImageSize dstSize,
                                            int32_t channels, uint32_t* bufferSize);
using InitResizeFn = int32_t (*)(ImageSize srcSize, ImageSize dstSize, uint8_t* spec);
using ResizeNearestC3Fn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                      int32_t dstStep, ImagePoint dstOffset, ImageSize dstSize,
                                      const uint8_t* spec, uint8_t* buffer);
using ResizeLinearC3Fn = int32_t (*)(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                     int32_t dstStep, ImagePoint dstOffset, ImageSize dstSize,
                                     int32_t border, const uint8_t* borderValue,
                                     const uint8_t* spec, uint8_t* buffer);
using AlignedAllocFn = uint8_t* (*)(int32_t size);
using AlignedFreeFn = void (*)(void* ptr);
using Yuv420ToC3Fn = int32_t (*)(const uint8_t* const* planes, const int32_t* steps,
                                 uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

}  // namespace zelk

// Declares the full set of variants in one tier namespace. Not every tier
// defines every routine (see the dispatch tables); an undefined one is
// simply never referenced.
#define ZELK_DECLARE_TIER_ROUTINES(ns)                                                        \
    namespace zelk {                                                                          \
    namespace ns {                                                                            \
    int32_t QueryResizeSizes(ImageSize srcSize, ImageSize dstSize, int32_t kind,              \
                             int32_t antialiasing, uint32_t* specSize,                        \
                             uint32_t* setupBufferSize);                                      \
    int32_t QueryResizeBufferSize(const uint8_t* spec, ImageSize dstSize, int32_t channels,   \
                                  uint32_t* bufferSize);                                      \
    int32_t InitResizeNearest(ImageSize srcSize, ImageSize dstSize, uint8_t* spec);           \
    int32_t ResizeNearestC3(const uint8_t* src, int32_t srcStep, uint8_t* dst,                \
                            int32_t dstStep, ImagePoint dstOffset, ImageSize dstSize,         \
                            const uint8_t* spec, uint8_t* buffer);                            \
    int32_t InitResizeLinear(ImageSize srcSize, ImageSize dstSize, uint8_t* spec);            \
    int32_t ResizeLinearC3(const uint8_t* src, int32_t srcStep, uint8_t* dst,                 \
                           int32_t dstStep, ImagePoint dstOffset, ImageSize dstSize,          \
                           int32_t border, const uint8_t* borderValue, const uint8_t* spec,   \
                           uint8_t* buffer);                                                  \
    uint8_t* AlignedAlloc(int32_t size);                                                      \
    void AlignedFree(void* ptr);                                                              \
    int32_t Yuv420ToBgrC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,   \
                          int32_t dstStep, int32_t width, int32_t height);                    \
    int32_t Yuv420ToRgbC3(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,   \
                          int32_t dstStep, int32_t width, int32_t height);                    \
    }                                                                                         \
    }

ZELK_DECLARE_TIER_ROUTINES(generic)
ZELK_DECLARE_TIER_ROUTINES(sse2)
ZELK_DECLARE_TIER_ROUTINES(ssse3)
ZELK_DECLARE_TIER_ROUTINES(ssse3movbe)
ZELK_DECLARE_TIER_ROUTINES(sse41)
ZELK_DECLARE_TIER_ROUTINES(avx)
ZELK_DECLARE_TIER_ROUTINES(avx2)
