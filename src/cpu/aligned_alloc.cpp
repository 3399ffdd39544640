// 64-byte aligned scratch blocks. The raw block's address is kept in the
// pointer-sized slot just below the aligned block, so AlignedFree can find
// it whatever the alignment offset was.
#include "common/tier_unit.h"

#include <cstdint>
#include <cstring>

#include "cpu/allocator_table.h"

namespace zelk {
namespace ZELK_TIER {

namespace {
constexpr std::size_t kAlignment = 64;
// Room below the aligned block for the raw address, plus the alignment slack:
// 68 bytes in 32-bit builds.
constexpr std::size_t kOverhead = kAlignment + sizeof(void*);
}  // namespace

uint8_t* AlignedAlloc(int32_t size) {
    if (size <= 0) return nullptr;
    // size_t arithmetic: a size near 2^31 must not wrap the request.
    const std::size_t rawSize = static_cast<std::size_t>(size) + kOverhead;
    uint8_t* raw = static_cast<uint8_t*>(kAllocatorTable.allocate(rawSize));
    if (raw == nullptr) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kOverhead - 1) & ~static_cast<uintptr_t>(kAlignment - 1);
    uint8_t* block = raw + (aligned - start);
    std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
    return block;
}

void AlignedFree(void* ptr) {
    if (ptr == nullptr) return;
    void* raw;
    std::memcpy(&raw, static_cast<uint8_t*>(ptr) - sizeof(void*), sizeof(void*));
    kAllocatorTable.release(raw);
}

}  // namespace ZELK_TIER
}  // namespace zelk
