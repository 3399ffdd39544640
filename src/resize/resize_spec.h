// The resize setup record: a header of two axis maps followed by the
// payload tables, all inside the caller's block. In 32-bit builds the
// header is exactly 29 words; in 64-bit builds the table pointers are
// pointer-sized and the payload starts after the wider header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk {

constexpr uint32_t kResizeSpecMagic = 0x4B617389u;

struct AxisMap {
    int32_t srcLength;
    int32_t dstLength;
    uint32_t srcReduced;  // srcLength / gcd
    uint32_t dstReduced;  // dstLength / gcd
    int32_t* indexTable;
    float* fractionTable;  // linear records of the float tiers, else null
    int16_t* weightTable;  // linear records of the fixed-point tiers (Q14), else null
    uint32_t reserved;
    int32_t lowBorderCount;
    int32_t highBorderCount;
};

struct ResizeSpec {
    uint32_t magic;
    int32_t kind;
    int32_t horizontalRadius;
    int32_t verticalRadius;
    int32_t antialiasing;
    int32_t reserved[4];
    AxisMap verticalMap;
    AxisMap horizontalMap;
};

// The payload tables start right after the header.
constexpr std::size_t kResizeSpecPayloadOffset = sizeof(ResizeSpec);

#if defined(__i386__) || defined(_M_IX86)
// The 32-bit record is byte-exact: 29 words, payload from byte 116.
static_assert(sizeof(AxisMap) == 40, "AxisMap is ten 32-bit words");
static_assert(sizeof(ResizeSpec) == 116, "ResizeSpec header is 29 words");
static_assert(offsetof(ResizeSpec, kind) == 4, "word 1");
static_assert(offsetof(ResizeSpec, horizontalRadius) == 8, "word 2");
static_assert(offsetof(ResizeSpec, verticalRadius) == 12, "word 3");
static_assert(offsetof(ResizeSpec, antialiasing) == 16, "word 4");
static_assert(offsetof(ResizeSpec, reserved) == 20, "words 5 to 8");
static_assert(offsetof(ResizeSpec, verticalMap) == 36, "words 9 to 18");
static_assert(offsetof(ResizeSpec, horizontalMap) == 76, "words 19 to 28");
static_assert(offsetof(AxisMap, dstLength) == 4, "map word 1");
static_assert(offsetof(AxisMap, srcReduced) == 8, "map word 2");
static_assert(offsetof(AxisMap, dstReduced) == 12, "map word 3");
static_assert(offsetof(AxisMap, indexTable) == 16, "map word 4");
static_assert(offsetof(AxisMap, fractionTable) == 20, "map word 5");
static_assert(offsetof(AxisMap, weightTable) == 24, "map word 6");
static_assert(offsetof(AxisMap, reserved) == 28, "map word 7");
static_assert(offsetof(AxisMap, lowBorderCount) == 32, "map word 8");
static_assert(offsetof(AxisMap, highBorderCount) == 36, "map word 9");
#else
// 64-bit: three 8-byte pointers per map; the record (152 bytes) plus its
// alignment offset and the largest payload still fit the queried size.
static_assert(sizeof(AxisMap) == 56, "AxisMap with 64-bit pointers");
static_assert(sizeof(ResizeSpec) == 152, "ResizeSpec header with 64-bit pointers");
static_assert(offsetof(ResizeSpec, reserved) == 20, "header words 5 to 8 as in 32-bit builds");
static_assert(offsetof(ResizeSpec, verticalMap) == 40, "maps start at the pointer alignment");
static_assert(offsetof(ResizeSpec, horizontalMap) == 96, "second map");
static_assert(offsetof(AxisMap, indexTable) == 16, "first pointer after the four lengths");
static_assert(offsetof(AxisMap, weightTable) == 32, "third pointer");
static_assert(offsetof(AxisMap, reserved) == 40, "words after the pointers");
static_assert(offsetof(AxisMap, highBorderCount) == 48, "last word, then padding");
#endif
static_assert(63 + kResizeSpecPayloadOffset <= 244, "queried record size covers the header");

// The record sits at the first 64-byte boundary at or after the block start.
// (Static helpers: see the linkage rule in common/tier_unit.h.)
static inline std::size_t ResizeSpecOffset(const void* block) {
    return static_cast<std::size_t>((0u - reinterpret_cast<uintptr_t>(block)) & 63u);
}

static inline ResizeSpec* LocateResizeSpec(uint8_t* block) {
    return reinterpret_cast<ResizeSpec*>(block + ResizeSpecOffset(block));
}

static inline const ResizeSpec* LocateResizeSpec(const uint8_t* block) {
    return reinterpret_cast<const ResizeSpec*>(block + ResizeSpecOffset(block));
}

// Euclid's algorithm on the unsigned lengths.
static inline uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// The first four words of an axis map: both lengths and both reduced by
// their greatest common divisor.
static inline void SetAxisLengths(AxisMap* map, int32_t srcLength, int32_t dstLength) {
    const uint32_t g = GreatestCommonDivisor(uint32_t(srcLength), uint32_t(dstLength));
    map->srcLength = srcLength;
    map->dstLength = dstLength;
    map->srcReduced = uint32_t(srcLength) / g;
    map->dstReduced = uint32_t(dstLength) / g;
}

}  // namespace zelk
