// The processor tiers, written once. The CpuTier enumeration, the tier
// names, the namespaces that hold each tier's variants, the dispatch
// fallbacks and the per-tier test parameters are all expanded from this
// list. The build keeps the same tiers, in the same order, with their
// compiler flags in cmake/Tiers.cmake; a unit test checks the two agree.
//
// Columns, one row per tier in CpuTier order:
//   value      the CpuTier value
//   Enum       the enumerator's suffix (TierSse41)
//   ns         the namespace of the tier's variants, and its name
//   Fallback   the tier whose build runs here when a routine has none of its
//              own: the highest lower tier whose instructions the selection
//              rules guarantee. The SSE4.1 and AVX rules do not test SSSE3 or
//              SSE4.1, so those tiers fall back to SSE2, not to the tier
//              below; the generic tier has nothing below it.
//   note       what the name does not say, for people reading tier reports
//
// X is called as X(value, Enum, ns, Fallback, note, arg): the extra
// argument lets a caller pass one name through to every row.
#pragma once

#define ZELK_FOR_EACH_TIER(X, arg)                                                \
    X(0, Generic, generic, Generic, "integer and x87 only", arg)                  \
    X(1, Sse2, sse2, Generic, "", arg)                                            \
    X(2, Ssse3, ssse3, Sse2, "", arg)                                             \
    X(3, Ssse3Movbe, ssse3movbe, Ssse3, "the SSSE3 build for processors with MOVBE", arg) \
    X(4, Sse41, sse41, Sse2, "SSE4.1", arg)                                       \
    X(5, Avx, avx, Sse2, "", arg)                                                 \
    X(6, Avx2, avx2, Avx, "AVX2, FMA, BMI1, BMI2", arg)
