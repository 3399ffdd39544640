// Included first by every shared tier source (*.inl). The build compiles
// each tier unit with that tier's instruction-set flags and defines
// ZELK_TIER (the namespace) and ZELK_TIER_LEVEL (the CpuTier value); this
// header checks that the two agree, so a unit can never be built with a
// wider instruction set than its tier allows or a narrower one than it needs.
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

#include "common/routines.h"
#include "common/types.h"
