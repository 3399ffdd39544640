// Sets one of the engine's process-wide values for one scope and puts back
// the value it found: the tier the dispatched routines run at
// (ScopedTier), and the core cache size the kernels that stream compare a
// call's bytes with (ScopedCoreCache), so that a test can run one call with
// stores that stream and with stores that stay in the caches. Internal
// values, never exported by the libraries; real routines only at tiers the
// processor has.
#pragma once

#include <cstdint>

#include "cpu/core_cache.h"
#include "cpu/cpu_probe.h"

namespace zelk {
namespace test {

template <typename T, T (*kGet)(), void (*kSet)(T)>
class ScopedSetting {
public:
    explicit ScopedSetting(T value) : saved_(kGet()) { kSet(value); }
    ~ScopedSetting() { kSet(saved_); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    T saved_;
};

inline int32_t StoredTier() { return selectedTier; }
inline void StoreTier(int32_t tier) { selectedTier = tier; }

using ScopedTier = ScopedSetting<int32_t, StoredTier, StoreTier>;
using ScopedCoreCache = ScopedSetting<uint32_t, CoreCacheBytes, SetCoreCacheBytes>;

// Core cache sizes far below and far above the bytes of any test image.
constexpr uint32_t kTinyCoreCache = 1;
constexpr uint32_t kHugeCoreCache = 0xFFFFFFFFu;

}  // namespace test
}  // namespace zelk
