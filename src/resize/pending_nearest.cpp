// Placeholder variants for the nearest-neighbour routines still being
// built: they refuse every call, so no slot ever runs another tier's code.
#include "common/routines.h"

// Defines, in the tier namespace passed as ns, a nearest-neighbour setup and resize that answer
// StatusModeUnsupported before any argument check. An empty size thus gives this status and not
// StatusNoOperation, and the caller's record, work buffer and destination stay as they were.
#define ZELK_PENDING_NEAREST(ns)                                                               \
    namespace zelk {                                                                           \
    namespace ns {                                                                             \
    int32_t InitResizeNearest(ImageSize, ImageSize, uint8_t*) { return StatusModeUnsupported; } \
    int32_t ResizeNearestC3(const uint8_t*, int32_t, uint8_t*, int32_t, ImagePoint, ImageSize,  \
                            const uint8_t*, uint8_t*) {                                        \
        return StatusModeUnsupported;                                                          \
    }                                                                                          \
    }                                                                                          \
    }

// This expansion yields zelk::generic::InitResizeNearest and zelk::generic::ResizeNearestC3. A
// tier that links its own definitions of them cannot keep its line here.
ZELK_PENDING_NEAREST(generic)
ZELK_PENDING_NEAREST(sse2)
ZELK_PENDING_NEAREST(ssse3)
ZELK_PENDING_NEAREST(ssse3movbe)
ZELK_PENDING_NEAREST(sse41)
ZELK_PENDING_NEAREST(avx)
ZELK_PENDING_NEAREST(avx2)
