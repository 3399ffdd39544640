// Included first by every tier unit: a family source that the build's tier
// matrix (src/CMakeLists.txt) compiles once per tier, with that tier's
// instruction-set flags, ZELK_TIER (the namespace) and ZELK_TIER_LEVEL (the
// CpuTier value). This header checks that the flags and the level agree, so
// a unit can never be built with a wider instruction set than its tier
// allows or a narrower one than it needs, and names what the tier offers.
//
// Linkage: a tier unit puts everything it defines in zelk::ZELK_TIER, and
// the helpers of headers it includes are static or in an unnamed namespace,
// so no copy built for one instruction set can serve another tier.
#pragma once

#if !defined(ZELK_TIER) || !defined(ZELK_TIER_LEVEL)
#error "tier units are compiled with ZELK_TIER and ZELK_TIER_LEVEL from the build"
#endif

#if ZELK_TIER_LEVEL >= 1 && !defined(__SSE2__)
#error "SSE2 tier unit built without SSE2"
#endif
#if ZELK_TIER_LEVEL >= 2 && !defined(__SSSE3__)
#error "SSSE3 tier unit built without SSSE3"
#endif
#if ZELK_TIER_LEVEL >= 4 && !defined(__SSE4_1__)
#error "SSE4.1 tier unit built without SSE4.1"
#endif
#if ZELK_TIER_LEVEL >= 5 && !defined(__AVX__)
#error "AVX tier unit built without AVX"
#endif
#if ZELK_TIER_LEVEL >= 6 && !(defined(__AVX2__) && defined(__FMA__) && defined(__BMI2__))
#error "AVX2 tier unit built without AVX2, FMA and BMI2"
#endif
#if ZELK_TIER_LEVEL < 6 && (defined(__AVX2__) || defined(__FMA__))
#error "tier unit below AVX2 built with AVX2 or FMA"
#endif
#if ZELK_TIER_LEVEL < 5 && defined(__AVX__)
#error "tier unit below AVX built with AVX"
#endif
#if ZELK_TIER_LEVEL < 4 && defined(__SSE4_1__)
#error "tier unit below SSE4.1 built with SSE4.1"
#endif
#if ZELK_TIER_LEVEL < 2 && defined(__SSSE3__)
#error "tier unit below SSSE3 built with SSSE3"
#endif
#if ZELK_TIER_LEVEL == 0 && defined(__i386__) && defined(__SSE__)
#error "generic tier of a 32-bit build must not use SSE"
#endif

// What the unit's tier guarantees, by name; tier code tests these, never
// the level itself.
#define ZELK_HAS_SSE2 (ZELK_TIER_LEVEL >= 1)
#define ZELK_HAS_PSHUFB (ZELK_TIER_LEVEL >= 2) /* SSSE3 */
#define ZELK_HAS_SSE41 (ZELK_TIER_LEVEL >= 4)
#define ZELK_HAS_AVX (ZELK_TIER_LEVEL >= 5)
#define ZELK_HAS_AVX2 (ZELK_TIER_LEVEL >= 6) /* with FMA, BMI1 and BMI2 */
// The build for processors that also report MOVBE: in-order cores, where
// some routines take a scalar path of their own.
#define ZELK_MOVBE_TIER (ZELK_TIER_LEVEL == 3)

#include "common/routines.h"
#include "common/types.h"
