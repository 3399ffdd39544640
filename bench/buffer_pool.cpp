#include "buffer_pool.h"

#include <cstdlib>
#include <cstring>

namespace zelk {
namespace bench {

namespace {

constexpr std::size_t kPage = 4096;
// Destination starts half a page off the source's alignment, so equal
// offsets in the two never alias in the store-to-load checks.
constexpr std::size_t kDstStagger = 2048;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

void FillRandom(uint8_t* p, std::size_t n, uint64_t seed) {
    uint64_t x = seed | 1;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(p + i, &x, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(i * 131u);
}

}  // namespace

BufferPool* BuildPool(const BenchJob& job, std::size_t coldBytes) {
    const std::size_t srcBytes = SourceBytes(job);
    const std::size_t dstBytes = DestinationBytes(job);
    const std::size_t setBytes = RoundUp(srcBytes, kPage) + RoundUp(dstBytes + kDstStagger, kPage);
    std::size_t setCount = (coldBytes + setBytes - 1) / setBytes;
    if (setCount < 2) setCount = 2;

    // Page-aligned by hand: the Windows C runtime has no aligned_alloc.
    uint8_t* raw = static_cast<uint8_t*>(std::malloc(setCount * setBytes + kPage));
    if (raw == nullptr) std::abort();
    uint8_t* block = raw + (kPage - reinterpret_cast<uintptr_t>(raw) % kPage) % kPage;
    BufferPool* pool = new BufferPool{srcBytes, dstBytes, static_cast<int>(setCount),
                                      new BufferSet[setCount], raw};
    for (std::size_t i = 0; i < setCount; ++i) {
        uint8_t* set = block + i * setBytes;
        pool->sets[i].src = set;
        pool->sets[i].dst = set + RoundUp(srcBytes, kPage) + kDstStagger;
        // Touch every page now, so no row pays for first-use faults.
        FillRandom(pool->sets[i].src, srcBytes, 0x9E3779B97F4A7C15ull + i);
        std::memset(pool->sets[i].dst, 0, dstBytes);
    }
    return pool;
}

void FreePool(BufferPool* pool) {
    std::free(pool->storage);
    delete[] pool->sets;
    delete pool;
}

}  // namespace bench
}  // namespace zelk
