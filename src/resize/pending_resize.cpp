// Placeholder variants for resize routines still being built: they refuse
// every call, so no slot ever runs another tier's code.
#include "common/routines.h"

#define ZELK_PENDING_RESIZE(ns)                                                                \
    namespace zelk {                                                                           \
    namespace ns {                                                                             \
    int32_t InitResizeNearest(ImageSize, ImageSize, uint8_t*) { return StatusModeUnsupported; } \
    int32_t ResizeNearestC3(const uint8_t*, int32_t, uint8_t*, int32_t, ImagePoint, ImageSize,  \
                            const uint8_t*, uint8_t*) {                                        \
        return StatusModeUnsupported;                                                          \
    }                                                                                          \
    int32_t InitResizeLinear(ImageSize, ImageSize, uint8_t*) { return StatusModeUnsupported; }  \
    int32_t ResizeLinearC3(const uint8_t*, int32_t, uint8_t*, int32_t, ImagePoint, ImageSize,   \
                           int32_t, const uint8_t*, const uint8_t*, uint8_t*) {                \
        return StatusModeUnsupported;                                                          \
    }                                                                                          \
    }                                                                                          \
    }

// The expansion closes every brace it opens, so the line needs no semicolon and each tier is
// independent of its neighbours.
ZELK_PENDING_RESIZE(generic)
ZELK_PENDING_RESIZE(sse2)
ZELK_PENDING_RESIZE(ssse3)
ZELK_PENDING_RESIZE(ssse3movbe)
ZELK_PENDING_RESIZE(sse41)
ZELK_PENDING_RESIZE(avx)
ZELK_PENDING_RESIZE(avx2)
