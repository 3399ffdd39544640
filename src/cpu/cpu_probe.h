// Processor feature probe and tier selection.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/types.h"
#include "cpu/core_cache.h"
#include "cpu/cpu_primitives.h"

namespace zelk {

using CpuFeatureMask = uint64_t;

// Feature bits of a CpuFeatureMask that the tier rules read.
enum CpuFeature : uint64_t {
    CpuFeatureSse2 = 0x4,
    CpuFeatureSsse3 = 0x10,
    CpuFeatureMovbe = 0x20,
    CpuFeatureSse41 = 0x40,
    CpuFeatureAvx = 0x100,
    CpuFeatureAvxOsSaved = 0x200,
    CpuFeatureAvx2Group = 0x8000,
};

// The probe result of one process: written once, by the first probe.
struct ProbeCache {
    CpuFeatureMask cachedFeatures;
    int32_t featuresProbed;
    // Bytes of one core's second-level cache (cpu/core_cache.h); 0 until read.
    uint32_t coreCacheBytes;
};

// Probe through the given primitives and cache (the seam tests use).
int32_t ProbeCpuFeaturesWith(const CpuPrimitives& cpu, ProbeCache& cache, CpuFeatureMask* mask);
// The second-level cache of one core, read through the given primitives
// once per cache (later calls return the stored value): CPUID leaf 4 where
// the vendor is Intel, leaf 0x8000001D where it is AMD or Hygon and the
// processor reports topology extensions, else leaf 0x80000006; when none
// names it, kDefaultCoreCacheBytes.
uint32_t ProbeCoreCacheWith(const CpuPrimitives& cpu, ProbeCache& cache);
// Tier rules, in their order, applied to a probe result.
CpuTier ChooseTier(int32_t probed, CpuFeatureMask mask);

// The process's probe: the real processor and the process-wide cache.
int32_t ProbeCpuFeatures(CpuFeatureMask* mask);
// Probes (once per process) and stores the selected tier; reads the core's
// cache size with it.
void InitDispatch();
// The tier InitDispatch stored; internal, never exported by the libraries.
CpuTier SelectedTier();
// The tier the rules choose for this processor's probe (what InitDispatch
// stores), for tools and tests that run beside the library.
CpuTier ProbedTier();
// The tier's name ("generic", "sse2", ...); "unknown" for no tier.
const char* TierName(int32_t tier);

// Process-wide state, statically initialised to zero. The Windows entry
// point stores the tier again at every thread attach and detach while other
// threads' calls read it; as an atomic accessed relaxed, both stay single
// plain 32-bit moves and the concurrent store of the same value is defined.
extern std::atomic<int32_t> selectedTier;

}  // namespace zelk
