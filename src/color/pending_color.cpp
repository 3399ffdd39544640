// Placeholder variants for the conversion routines still being built.
#include "common/routines.h"

// Defines both conversions in namespace ns with unnamed parameters, so no argument is checked or
// read: even null planes or a zero width give StatusModeUnsupported (-9999), and dst stays
// untouched. The parameter lists must match Yuv420ToC3Fn; a differing one would add an overload
// and leave the declared routine undefined.
#define ZELK_PENDING_COLOR(ns)                                                               \
    namespace zelk {                                                                         \
    namespace ns {                                                                           \
    int32_t Yuv420ToBgrC3(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, int32_t, \
                          int32_t) {                                                         \
        return StatusModeUnsupported;                                                        \
    }                                                                                        \
    int32_t Yuv420ToRgbC3(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, int32_t, \
                          int32_t) {                                                         \
        return StatusModeUnsupported;                                                        \
    }                                                                                        \
    }                                                                                        \
    }

// Expand at global scope, since the macro opens zelk itself. A tier listed here cannot also link
// its real conversion build, or both symbols would be defined twice. ssse3movbe has no line:
// without a build bit, ServingTier takes tier 3 to its fallback, 2.
ZELK_PENDING_COLOR(generic)
ZELK_PENDING_COLOR(sse2)
ZELK_PENDING_COLOR(ssse3)
ZELK_PENDING_COLOR(sse41)
ZELK_PENDING_COLOR(avx)
ZELK_PENDING_COLOR(avx2)
