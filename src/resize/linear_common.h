// Small helpers shared by the bilinear tier units (static: see the linkage
// rule in common/tier_unit.h).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace zelk {

// The fixed-point tiers weigh in units of 1/16384.
constexpr int32_t kLinearWeightOne = 16384;

// A pshufb index with its top bit set: the byte it selects is written as 0.
constexpr char kZeroByte = -128;

static inline int32_t MinInt32(int32_t a, int32_t b) { return a < b ? a : b; }

// The work buffer and the horizontal weight pairs carry no alignment
// promise beyond 2 bytes, so 32-bit entries are read and written bytewise.
static inline int32_t LoadInt32(const void* p) {
    int32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

static inline void StoreInt32(void* p, int32_t v) { memcpy(p, &v, sizeof v); }

// A byte offset that may exceed 32 bits (row step times row index), applied
// in pointer-width arithmetic; wrapping is harmless on 32-bit targets, where
// any real address fits.
static inline const uint8_t* OffsetBy(const uint8_t* p, int64_t offset) {
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) +
                                            static_cast<uintptr_t>(offset));
}

static inline uint8_t* OffsetBy(uint8_t* p, int64_t offset) {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) +
                                      static_cast<uintptr_t>(offset));
}

static inline uint8_t* AlignUp32(uint8_t* p) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    return p + ((0u - address) & 31u);
}

static inline uint8_t ClampToByte(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace zelk
