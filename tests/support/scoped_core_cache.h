// Sets the core cache size the kernels compare a call's bytes with
// (cpu/core_cache.h) for one scope, so that a test can run the same call
// with stores that stream and with stores that stay in the caches.
#pragma once

#include <cstdint>

#include "cpu/core_cache.h"

namespace zelk {
namespace test {

// Sizes far below and far above the bytes of any test image.
constexpr uint32_t kTinyCoreCache = 1;
constexpr uint32_t kHugeCoreCache = 0xFFFFFFFFu;

class ScopedCoreCache {
public:
    explicit ScopedCoreCache(uint32_t bytes) : saved_(CoreCacheBytes()) { SetCoreCacheBytes(bytes); }
    ~ScopedCoreCache() { SetCoreCacheBytes(saved_); }
    ScopedCoreCache(const ScopedCoreCache&) = delete;
    ScopedCoreCache& operator=(const ScopedCoreCache&) = delete;

private:
    uint32_t saved_;
};

}  // namespace test
}  // namespace zelk
