// The dispatched engine routines, each declared once: its type (written
// here, and nowhere else), and the tiers whose builds define it (from the
// build's tier x family matrix, see src/CMakeLists.txt). From this list come
// the declarations of every tier's variants below, the dispatch tables and
// the forwarders (cpu/dispatch.h).
//
// A tier's variants live in the namespace named after the tier, so code
// compiled for one instruction set never links into another tier's calls.
#pragma once

#include <cstdint>

#include "common/engine_builds.h"
#include "common/tier_list.h"
#include "common/types.h"

namespace zelk {

using QueryResizeSizesFn = int32_t(ImageSize srcSize, ImageSize dstSize, int32_t kind,
                                   int32_t antialiasing, uint32_t* specSize,
                                   uint32_t* setupBufferSize);
using QueryResizeBufferSizeFn = int32_t(const uint8_t* spec, ImageSize dstSize, int32_t channels,
                                        uint32_t* bufferSize);
using InitResizeFn = int32_t(ImageSize srcSize, ImageSize dstSize, uint8_t* spec);
using ResizeNearestC3Fn = int32_t(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                  int32_t dstStep, ImagePoint dstOffset, ImageSize dstSize,
                                  const uint8_t* spec, uint8_t* buffer);
using ResizeLinearC3Fn = int32_t(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                 int32_t dstStep, ImagePoint dstOffset, ImageSize dstSize,
                                 int32_t border, const uint8_t* borderValue, const uint8_t* spec,
                                 uint8_t* buffer);
using AlignedAllocFn = uint8_t*(int32_t size);
using AlignedFreeFn = void(void* ptr);
using Yuv420ToC3Fn = int32_t(const uint8_t* const* planes, const int32_t* steps, uint8_t* dst,
                             int32_t dstStep, int32_t width, int32_t height);

}  // namespace zelk

// X(name, type, tiers with a build of their own). A tier without a build
// of its own is served by its fallback's (common/tier_info.h).
#define ZELK_DISPATCHED_ROUTINES(X)                                                      \
    X(QueryResizeSizes, QueryResizeSizesFn, ZELK_BUILT_resize_query)                     \
    X(InitResizeNearest, InitResizeFn, ZELK_BUILT_nearest_setup)                         \
    X(QueryResizeBufferSize, QueryResizeBufferSizeFn, ZELK_BUILT_resize_query)           \
    X(ResizeNearestC3, ResizeNearestC3Fn, ZELK_BUILT_nearest_resize)                     \
    X(InitResizeLinear, InitResizeFn, ZELK_BUILT_linear_setup)                           \
    X(ResizeLinearC3, ResizeLinearC3Fn, ZELK_BUILT_linear_resize)                        \
    X(AlignedAlloc, AlignedAllocFn, ZELK_BUILT_aligned_alloc)                            \
    X(AlignedFree, AlignedFreeFn, ZELK_BUILT_aligned_alloc)                              \
    X(Yuv420ToBgrC3, Yuv420ToC3Fn, ZELK_BUILT_yuv420_scalar_convert | ZELK_BUILT_yuv420_vector) \
    X(Yuv420ToRgbC3, Yuv420ToC3Fn, ZELK_BUILT_yuv420_scalar_convert | ZELK_BUILT_yuv420_vector)

// Every tier namespace declares every routine; a tier without a build of
// its own never defines it, and nothing refers to it.
#define ZELK_DECLARE_VARIANT(name, type, built) type name;
#define ZELK_DECLARE_TIER_VARIANTS(value, Enum, ns, Fallback, note, arg) \
    namespace zelk {                                                     \
    namespace ns {                                                       \
    ZELK_DISPATCHED_ROUTINES(ZELK_DECLARE_VARIANT)                       \
    }                                                                    \
    }

ZELK_FOR_EACH_TIER(ZELK_DECLARE_TIER_VARIANTS, ~)

#undef ZELK_DECLARE_TIER_VARIANTS
#undef ZELK_DECLARE_VARIANT
