/*
 * Asks the processor through CPUID what it supports and how large its second-level cache is, and
 * turns the answers into the tier that indexes the dispatch tables. InitDispatch drives both: the
 * feature mask goes through ChooseTier into selectedTier, and the cache size stays in processProbe
 * for CoreCacheBytes. Readings are kept in a ProbeCache, where zero means not read yet, so
 * repeated calls reuse them. Until InitDispatch runs, the tier is 0 and CoreCacheBytes falls back
 * to the default.
 */
#include "cpu/cpu_probe.h"

#include "common/tier_info.h"

namespace zelk {

std::atomic<int32_t> selectedTier{0};
static_assert(std::atomic<int32_t>::is_always_lock_free, "the tier is read with a plain load");

namespace {

ProbeCache processProbe = {0, 0, 0};

bool Bit(uint32_t reg, int bit) { return ((reg >> bit) & 1u) != 0; }

// Subleaves of a deterministic cache leaf (4, 0x8000001D) looked at before
// giving up: real processors list four to six caches.
constexpr uint32_t kCacheSubleavesMax = 16;

// The size of the level-2 data or unified cache a deterministic cache leaf
// describes, 0 when it lists none: ways x partitions x line size x sets,
// each stored as one less.
uint32_t LevelTwoFromCacheLeaf(const CpuPrimitives& cpu, uint32_t leaf) {
    uint32_t regs[4];
    for (uint32_t subleaf = 0; subleaf < kCacheSubleavesMax; ++subleaf) {
        cpu.readCpuid(regs, leaf, subleaf);
        const uint32_t type = regs[0] & 0x1F;  // 0: no more caches, 1 data, 2 code, 3 unified
        if (type == 0) break;
        const uint32_t level = (regs[0] >> 5) & 7;
        if (level != 2 || type == 2) continue;
        // Stored values of 7, 0, 63 and 1023 give 8 x 1 x 64 x 1024 = 524288 bytes, 512 KiB.
        const uint64_t ways = (regs[1] >> 22) + 1;
        const uint64_t partitions = ((regs[1] >> 12) & 0x3FF) + 1;
        const uint64_t line = (regs[1] & 0xFFF) + 1;
        const uint64_t sets = uint64_t(regs[2]) + 1;
        const uint64_t bytes = ways * partitions * line * sets;
        // A product of 2^32 would truncate to 0, which callers take as no cache found, so large
        // products are clamped.
        return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    }
    return 0;
}

// The vendor string of leaf 0 (EBX, EDX, ECX) against a twelve-letter name.
bool VendorIs(const uint32_t regs[4], const char* name) {
    const uint32_t order[3] = {regs[1], regs[3], regs[2]};
    for (int k = 0; k < 12; ++k) {
        // Characters sit lowest byte first: k = 5 reads bits 8-15 of order[1], which is EDX.
        if (static_cast<char>(order[k / 4] >> (8 * (k % 4))) != name[k]) return false;
    }
    return true;
}

uint32_t ReadCoreCacheBytes(const CpuPrimitives& cpu) {
    if (cpu.hasCpuid() == 0) return 0;
    uint32_t regs[4];
    cpu.readCpuid(regs, 0, 0);
    const uint32_t highestLeaf = regs[0];
    const bool intel = VendorIs(regs, "GenuineIntel");
    const bool amd = VendorIs(regs, "AuthenticAMD") || VendorIs(regs, "HygonGenuine");
    if (intel && highestLeaf >= 4) {
        const uint32_t bytes = LevelTwoFromCacheLeaf(cpu, 4);
        if (bytes != 0) return bytes;
    }
    cpu.readCpuid(regs, 0x80000000u, 0);
    const uint32_t highestExtended = regs[0];
    if (amd && highestExtended >= 0x8000001Du) {
        cpu.readCpuid(regs, 0x80000001u, 0);
        if (Bit(regs[2], 22)) {  // topology extensions: leaf 0x8000001D is there
            const uint32_t bytes = LevelTwoFromCacheLeaf(cpu, 0x8000001Du);
            if (bytes != 0) return bytes;
        }
    }
    // A reply outside this range is not taken as a highest extended leaf, and the size stays
    // unknown (0).
    if (highestExtended >= 0x80000006u && highestExtended < 0x90000000u) {
        cpu.readCpuid(regs, 0x80000006u, 0);
        return (regs[2] >> 16) << 10;  // ECX bits 31-16: KiB
    }
    return 0;
}

}  // namespace

// Returns 1 with the mask filled, from the cache after the first success; without CPUID it returns
// 0 and leaves mask and cache untouched.
int32_t ProbeCpuFeaturesWith(const CpuPrimitives& cpu, ProbeCache& cache, CpuFeatureMask* mask) {
    if (cache.featuresProbed != 0) {
        *mask = cache.cachedFeatures;
        return 1;
    }
    if (cpu.hasCpuid() == 0) return 0;

    uint32_t regs[4];
    cpu.readCpuid(regs, 0, 0);
    const uint32_t highestLeaf = regs[0];

    cpu.readCpuid(regs, 1, 0);
    const uint32_t ecx1 = regs[2];
    const uint32_t edx1 = regs[3];
    uint32_t features = 0;
    if (Bit(edx1, 26)) features |= CpuFeatureSse2;
    if (Bit(ecx1, 9)) features |= CpuFeatureSsse3;
    if (Bit(ecx1, 22)) features |= CpuFeatureMovbe;
    if (Bit(ecx1, 19)) features |= CpuFeatureSse41;
    if (Bit(ecx1, 28)) features |= CpuFeatureAvx;
    // The OS check comes last, so it is made only when OSXSAVE and AVX are both reported.
    if (Bit(ecx1, 27) && Bit(ecx1, 28) && cpu.osSupportsAvx() != 0) {
        features |= CpuFeatureAvxOsSaved;
    }

    bool avx2 = false, bmi1 = false, bmi2 = false;
    // Leaf 7 is read only where it exists; otherwise the three flags stay false and the AVX2 group
    // is not set.
    if (highestLeaf >= 7) {
        cpu.readCpuid(regs, 7, 0);
        avx2 = Bit(regs[1], 5);
        bmi1 = Bit(regs[1], 3);
        bmi2 = Bit(regs[1], 8);
    }
    if (Bit(ecx1, 12) && avx2 && bmi1 && bmi2) features |= CpuFeatureAvx2Group;

    cache.cachedFeatures = features;  // high word always 0
    cache.featuresProbed = 1;
    *mask = features;
    return 1;
}

uint32_t ProbeCoreCacheWith(const CpuPrimitives& cpu, ProbeCache& cache) {
    if (cache.coreCacheBytes == 0) {
        const uint32_t bytes = ReadCoreCacheBytes(cpu);
        // The default is stored like a reading, so a processor that names no cache is asked once.
        cache.coreCacheBytes = bytes != 0 ? bytes : kDefaultCoreCacheBytes;
    }
    return cache.coreCacheBytes;
}

// Tests run from the highest tier down. Mask 0x174 has AVX without the OS bit and falls to
// TierSse41; 0x34 chooses TierSsse3Movbe, since MOVBE counts only where SSE4.1 is absent.
CpuTier ChooseTier(int32_t probed, CpuFeatureMask mask) {
    if (probed == 0) return TierGeneric;
    if ((mask & CpuFeatureAvx) && (mask & CpuFeatureAvxOsSaved)) {
        return (mask & CpuFeatureAvx2Group) ? TierAvx2 : TierAvx;
    }
    if (mask & CpuFeatureSse41) return TierSse41;
    if (mask & CpuFeatureSsse3) return (mask & CpuFeatureMovbe) ? TierSsse3Movbe : TierSsse3;
    if (mask & CpuFeatureSse2) return TierSse2;
    return TierGeneric;
}

int32_t ProbeCpuFeatures(CpuFeatureMask* mask) {
    return ProbeCpuFeaturesWith(kHardwareCpu, processProbe, mask);
}

CpuTier ProbedTier() {
    CpuFeatureMask mask = 0;
    const int32_t probed = ProbeCpuFeatures(&mask);
    return ChooseTier(probed, mask);
}

void InitDispatch() {
    selectedTier.store(ProbedTier(), std::memory_order_relaxed);
    ProbeCoreCacheWith(kHardwareCpu, processProbe);
}

uint32_t CoreCacheBytes() {
    const uint32_t bytes = processProbe.coreCacheBytes;
    return bytes != 0 ? bytes : kDefaultCoreCacheBytes;
}

// A size of 0 restores the unread state: CoreCacheBytes then gives the default, and the next
// InitDispatch reads the processor again.
void SetCoreCacheBytes(uint32_t bytes) { processProbe.coreCacheBytes = bytes; }

CpuTier SelectedTier() {
    return static_cast<CpuTier>(selectedTier.load(std::memory_order_relaxed));
}

const char* TierName(int32_t tier) { return IsTier(tier) ? kTierNames[tier] : "unknown"; }

}  // namespace zelk
