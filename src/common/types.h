// Plain records, statuses and enumerations shared by every engine routine.
#pragma once

#include <cstdint>

#include "common/tier_list.h"

namespace zelk {

struct ImageSize {
    int32_t width;
    int32_t height;
};

struct ImagePoint {
    int32_t x;
    int32_t y;
};

// Engine results: negative values are errors, positive ones warnings.
enum Status : int32_t {
    StatusOk = 0,
    StatusNoOperation = 1,
    StatusOddSize = 35,
    StatusSizeTruncated = 48,
    StatusSizeError = -6,
    StatusNullPointer = -8,
    StatusOutOfRange = -11,
    StatusContextMismatch = -17,
    StatusInterpolationError = -22,
    StatusChannelCountError = -53,
    StatusBorderError = -225,
    StatusModeUnsupported = -9999,
};

enum InterpolationKind : int32_t {
    InterpolationNearest = 1,
    InterpolationLinear = 2,
};

// Low three bits of a border argument; bits 4 to 7 flag single sides.
enum BorderKind : int32_t {
    BorderReplicate = 1,
    BorderInMemory = 6,
};

enum BorderSide : int32_t {
    BorderSideTop = 0x10,
    BorderSideBottom = 0x20,
    BorderSideLeft = 0x40,
    BorderSideRight = 0x80,
};

#define ZELK_TIER_ENUMERATOR(value, Enum, ns, Fallback, note, arg) Tier##Enum = value,
#define ZELK_TIER_COUNT_ONE(value, Enum, ns, Fallback, note, arg) +1

enum CpuTier : int32_t { ZELK_FOR_EACH_TIER(ZELK_TIER_ENUMERATOR, ~) };

constexpr int kTierCount = 0 ZELK_FOR_EACH_TIER(ZELK_TIER_COUNT_ONE, ~);

#undef ZELK_TIER_ENUMERATOR
#undef ZELK_TIER_COUNT_ONE

}  // namespace zelk
