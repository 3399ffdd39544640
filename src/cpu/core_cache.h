// The size of one core's own cache (its second level), which the kernels
// that can write past the caches compare a call's bytes with. Read by the
// probe at start-up (cpu/cpu_probe.cpp); tier units include this header.
#pragma once

#include <stdint.h>

namespace zelk {

// Taken when the processor names no second-level cache: the smallest one
// of the processors the vector tiers run on.
constexpr uint32_t kDefaultCoreCacheBytes = uint32_t(256) << 10;

// The process's core cache size: the probe's reading, or the default while
// the probe has not run.
uint32_t CoreCacheBytes();
// Replaces the process's reading (a seam for tests, which call the kernels
// of every tier with sizes on both sides of the one they set).
void SetCoreCacheBytes(uint32_t bytes);

// Whether a call that reads srcBytes and writes dstBytes sends its stores
// past the caches: only when the two do not fit the core's cache together.
// Then a destination that comes from memory is not read in before it is
// overwritten and does not evict the source; while they fit, a caller that
// reads the result next finds it in the cache.
static inline bool StreamsStores(uint64_t srcBytes, uint64_t dstBytes) {
    return srcBytes + dstBytes > CoreCacheBytes();
}

}  // namespace zelk
