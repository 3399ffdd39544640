#include "cpu/cpu_probe.h"

#include "common/tier_info.h"

namespace zelk {

std::atomic<int32_t> selectedTier{0};
static_assert(std::atomic<int32_t>::is_always_lock_free, "the tier is read with a plain load");

namespace {

ProbeCache processProbe = {0, 0};

bool Bit(uint32_t reg, int bit) { return ((reg >> bit) & 1u) != 0; }

}  // namespace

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
    if (Bit(ecx1, 27) && Bit(ecx1, 28) && cpu.osSupportsAvx() != 0) {
        features |= CpuFeatureAvxOsSaved;
    }

    bool avx2 = false, bmi1 = false, bmi2 = false;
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

void InitDispatch() { selectedTier.store(ProbedTier(), std::memory_order_relaxed); }

CpuTier SelectedTier() {
    return static_cast<CpuTier>(selectedTier.load(std::memory_order_relaxed));
}

const char* TierName(int32_t tier) { return IsTier(tier) ? kTierNames[tier] : "unknown"; }

}  // namespace zelk
