// Placeholder variants for the bilinear routines still being built: they
// refuse every call, so no slot ever runs another tier's code.
#include "common/routines.h"

// Defines, in the tier namespace passed as ns, a bilinear setup and resize that return
// StatusModeUnsupported without reading an argument. Null pointers and zero sizes therefore get
// this status too, and neither the record nor the destination is written.
#define ZELK_PENDING_LINEAR(ns)                                                                \
    namespace zelk {                                                                           \
    namespace ns {                                                                             \
    int32_t InitResizeLinear(ImageSize, ImageSize, uint8_t*) { return StatusModeUnsupported; }  \
    int32_t ResizeLinearC3(const uint8_t*, int32_t, uint8_t*, int32_t, ImagePoint, ImageSize,   \
                           int32_t, const uint8_t*, const uint8_t*, uint8_t*) {                \
        return StatusModeUnsupported;                                                          \
    }                                                                                          \
    }                                                                                          \
    }

// Stands at file scope because the macro opens and closes zelk itself. A second definition of
// either signature in the same tier clashes at link time.
ZELK_PENDING_LINEAR(generic)
ZELK_PENDING_LINEAR(sse2)
ZELK_PENDING_LINEAR(ssse3)
ZELK_PENDING_LINEAR(ssse3movbe)
ZELK_PENDING_LINEAR(sse41)
ZELK_PENDING_LINEAR(avx)
ZELK_PENDING_LINEAR(avx2)
