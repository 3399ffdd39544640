#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu_probe.h"
#include "tiers.h"

namespace {

using zelk::CpuFeatureMask;

// CPUID register bits the probe reads.
constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kEcxSsse3 = 1u << 9;
constexpr uint32_t kEcxFma = 1u << 12;
constexpr uint32_t kEcxSse41 = 1u << 19;
constexpr uint32_t kEcxMovbe = 1u << 22;
constexpr uint32_t kEcxOsxsave = 1u << 27;
constexpr uint32_t kEcxAvx = 1u << 28;
constexpr uint32_t kEbx7Bmi1 = 1u << 3;
constexpr uint32_t kEbx7Avx2 = 1u << 5;
constexpr uint32_t kEbx7Bmi2 = 1u << 8;
constexpr uint32_t kXcr0SseAvx = 0x7;  // x87, SSE and AVX state enabled

// Register contents of processors the rules must tell apart. Leaf 1 of a
// real part always carries other bits too (SSE, SSE3, ...); the probe must
// ignore them.
constexpr uint32_t kEcxNoise = 0x1u | (1u << 13) | (1u << 23);  // SSE3, CX16, POPCNT
constexpr uint32_t kEdxNoise = (1u << 0) | (1u << 15) | (1u << 25);  // FPU, CMOV, SSE
constexpr uint32_t kEcxNehalem = kEcxNoise | kEcxSsse3 | kEcxSse41;
constexpr uint32_t kEcxSandyBridge = kEcxNehalem | kEcxOsxsave | kEcxAvx;
constexpr uint32_t kEcxHaswell = kEcxSandyBridge | kEcxFma | kEcxMovbe;
constexpr uint32_t kEbx7Haswell = kEbx7Bmi1 | kEbx7Avx2 | kEbx7Bmi2 | (1u << 0) | (1u << 9);
constexpr uint32_t kEdxBase = kEdxNoise | kEdxSse2;

// One scripted processor: what CPUID reports, what XCR0 holds, and a record
// of every primitive call the probe makes.
struct ScriptedCpu {
    int32_t hasCpuid;
    uint32_t highestLeaf;
    uint32_t ecx1;
    uint32_t edx1;
    uint32_t ebx7;
    uint32_t xcr0;

    int hasCpuidCalls;
    int osSupportsAvxCalls;
    std::vector<uint32_t> leavesRead;
    bool nonZeroSubleaf;
};

// The primitives are plain function pointers, so the script they read is
// a file-level pointer set by each test.
ScriptedCpu* script = nullptr;

int32_t ScriptedHasCpuid() {
    ++script->hasCpuidCalls;
    return script->hasCpuid;
}

void ScriptedReadCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    script->leavesRead.push_back(leaf);
    if (subleaf != 0) script->nonZeroSubleaf = true;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) {
        regs[0] = script->highestLeaf;
        regs[1] = 0x756e6547;  // a vendor string, which the probe ignores
    } else if (leaf == 1) {
        regs[0] = 0x000306c3;
        regs[2] = script->ecx1;
        regs[3] = script->edx1;
    } else if (leaf == 7 && leaf <= script->highestLeaf) {
        regs[1] = script->ebx7;
    }
}

// The contract of the real primitive: AVX and OSXSAVE reported, and XCR0
// enabling both SSE and AVX state.
int32_t ScriptedOsSupportsAvx() {
    ++script->osSupportsAvxCalls;
    const bool reported = (script->ecx1 & kEcxOsxsave) && (script->ecx1 & kEcxAvx);
    return reported && (script->xcr0 & 0x6) == 0x6 ? 1 : 0;
}

const zelk::CpuPrimitives kScriptedPrimitives = {ScriptedHasCpuid, ScriptedReadCpuid,
                                                 ScriptedOsSupportsAvx};

constexpr CpuFeatureMask kUntouched = 0xA5A5A5A5DEADBEEFull;

struct ProbeCase {
    const char* name;
    int32_t hasCpuid;
    uint32_t highestLeaf;
    uint32_t ecx1;
    uint32_t edx1;
    uint32_t ebx7;
    uint32_t xcr0;
    // expected
    int32_t probed;
    CpuFeatureMask mask;
    int tier;
};

const ProbeCase kProbeCases[] = {
    {"NoCpuid", 0, 0, 0, 0, 0, 0, 0, kUntouched, 0},
    {"NoCpuidDespiteFeatureData", 0, 13, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx, 0,
     kUntouched, 0},
    {"CpuidButNoFeatures", 1, 1, 0, 0, 0, 0, 1, 0x0, 0},
    {"X87AndSseOnly", 1, 2, kEcxNoise, kEdxNoise, 0, 0, 1, 0x0, 0},
    {"MovbeAlone", 1, 1, kEcxMovbe, kEdxNoise, 0, 0, 1, 0x20, 0},
    {"Sse2", 1, 2, kEcxNoise, kEdxBase, 0, 0, 1, 0x4, 1},
    {"MovbeWithoutSsse3", 1, 2, kEcxNoise | kEcxMovbe, kEdxBase, 0, 0, 1, 0x24, 1},
    {"Ssse3", 1, 10, kEcxNoise | kEcxSsse3, kEdxBase, 0, 0, 1, 0x14, 2},
    {"Ssse3Movbe", 1, 10, kEcxNoise | kEcxSsse3 | kEcxMovbe, kEdxBase, 0, 0, 1, 0x34, 3},
    {"Ssse3WithoutSse2", 1, 10, kEcxNoise | kEcxSsse3, kEdxNoise, 0, 0, 1, 0x10, 2},
    {"Sse41WithoutSsse3", 1, 11, kEcxNoise | kEcxSse41, kEdxBase, 0, 0, 1, 0x44, 4},
    {"Nehalem", 1, 11, kEcxNehalem, kEdxBase, 0, 0, 1, 0x54, 4},
    {"Sse41WithMovbe", 1, 11, kEcxNehalem | kEcxMovbe, kEdxBase, 0, 0, 1, 0x74, 4},
    {"SandyBridge", 1, 13, kEcxSandyBridge, kEdxBase, 0, kXcr0SseAvx, 1, 0x354, 5},
    {"AvxXcr0LacksAvxState", 1, 13, kEcxSandyBridge, kEdxBase, 0, 0x3, 1, 0x154, 4},
    {"AvxXcr0LacksSseState", 1, 13, kEcxSandyBridge, kEdxBase, 0, 0x5, 1, 0x154, 4},
    {"AvxOsxsaveClear", 1, 13, kEcxSandyBridge & ~kEcxOsxsave, kEdxBase, 0, kXcr0SseAvx, 1,
     0x154, 4},
    {"OsxsaveWithoutAvx", 1, 13, kEcxNehalem | kEcxOsxsave, kEdxBase, 0, kXcr0SseAvx, 1, 0x54,
     4},
    {"AvxWithoutSse41OrSsse3", 1, 13, kEcxNoise | kEcxOsxsave | kEcxAvx, kEdxBase, 0,
     kXcr0SseAvx, 1, 0x304, 5},
    {"AvxWithoutSse2", 1, 13, kEcxOsxsave | kEcxAvx, 0, 0, kXcr0SseAvx, 1, 0x300, 5},
    {"Haswell", 1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx, 1, 0x8374, 6},
    {"HaswellWithoutBmi2", 1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell & ~kEbx7Bmi2,
     kXcr0SseAvx, 1, 0x374, 5},
    {"HaswellWithoutBmi1", 1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell & ~kEbx7Bmi1,
     kXcr0SseAvx, 1, 0x374, 5},
    {"HaswellWithoutFma", 1, 13, kEcxHaswell & ~kEcxFma, kEdxBase, kEbx7Haswell, kXcr0SseAvx,
     1, 0x374, 5},
    {"HaswellWithoutAvx2", 1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell & ~kEbx7Avx2,
     kXcr0SseAvx, 1, 0x374, 5},
    {"HighestLeafSix", 1, 6, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx, 1, 0x374, 5},
    {"HighestLeafSeven", 1, 7, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx, 1, 0x8374,
     6},
    // The group bit is recorded, but without the AVX state the AVX rule
    // never applies.
    {"Avx2GroupWithoutAvxState", 1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell, 0x3, 1, 0x8174,
     4},
    {"Avx2GroupWithoutAvxBit", 1, 13, kEcxHaswell & ~kEcxAvx, kEdxBase, kEbx7Haswell,
     kXcr0SseAvx, 1, 0x8074, 4},
    // The highest leaf is compared unsigned.
    {"EveryBitSet", 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1,
     0x8374, 6},
};

class ProbeTableTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override {
        const ProbeCase& c = GetParam();
        cpu_ = ScriptedCpu{c.hasCpuid, c.highestLeaf, c.ecx1, c.edx1, c.ebx7, c.xcr0,
                           0,          0,             {},     false};
        script = &cpu_;
    }
    void TearDown() override { script = nullptr; }

    ScriptedCpu cpu_;
};

TEST_P(ProbeTableTest, MaskTierAndPrimitiveCalls) {
    const ProbeCase& c = GetParam();
    zelk::ProbeCache cache = {0, 0};
    CpuFeatureMask mask = kUntouched;
    const int32_t probed = zelk::ProbeCpuFeaturesWith(kScriptedPrimitives, cache, &mask);

    EXPECT_EQ(probed, c.probed);
    EXPECT_EQ(mask, c.mask) << std::hex << "mask 0x" << mask;
    EXPECT_EQ(zelk::ChooseTier(probed, mask), c.tier);
    EXPECT_EQ(cpu_.hasCpuidCalls, 1);
    EXPECT_FALSE(cpu_.nonZeroSubleaf);

    std::vector<uint32_t> leaves;
    if (c.hasCpuid) {
        leaves = {0, 1};
        if (c.highestLeaf >= 7) leaves.push_back(7);
    }
    EXPECT_EQ(cpu_.leavesRead, leaves);
    const bool osxsaveAndAvx = (c.ecx1 & kEcxOsxsave) && (c.ecx1 & kEcxAvx);
    EXPECT_EQ(cpu_.osSupportsAvxCalls, c.hasCpuid && osxsaveAndAvx ? 1 : 0);

    if (c.hasCpuid) {
        EXPECT_EQ(cache.featuresProbed, 1);
        EXPECT_EQ(cache.cachedFeatures, c.mask);
    } else {
        EXPECT_EQ(cache.featuresProbed, 0);
        EXPECT_EQ(cache.cachedFeatures, 0u);
    }
}

TEST_P(ProbeTableTest, LaterProbesReuseTheFirstResult) {
    const ProbeCase& c = GetParam();
    zelk::ProbeCache cache = {0, 0};
    CpuFeatureMask first = kUntouched;
    zelk::ProbeCpuFeaturesWith(kScriptedPrimitives, cache, &first);
    const size_t cpuidAfterFirst = cpu_.leavesRead.size();
    const int osCallsAfterFirst = cpu_.osSupportsAvxCalls;

    for (int call = 2; call <= 3; ++call) {
        CpuFeatureMask again = kUntouched ^ 0xFF;
        const int32_t probed = zelk::ProbeCpuFeaturesWith(kScriptedPrimitives, cache, &again);
        EXPECT_EQ(probed, c.probed) << "call " << call;
        // Without CPUID nothing is cached: each call asks again and leaves
        // the out argument alone.
        EXPECT_EQ(again, c.hasCpuid ? c.mask : kUntouched ^ 0xFF) << "call " << call;
        EXPECT_EQ(cpu_.hasCpuidCalls, c.hasCpuid ? 1 : call) << "call " << call;
    }
    EXPECT_EQ(cpu_.leavesRead.size(), cpuidAfterFirst);
    EXPECT_EQ(cpu_.osSupportsAvxCalls, osCallsAfterFirst);
}

INSTANTIATE_TEST_SUITE_P(Processors, ProbeTableTest, ::testing::ValuesIn(kProbeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProbeCache, AFilledCacheAnswersWithoutTouchingTheProcessor) {
    ScriptedCpu cpu = {1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx, 0, 0, {}, false};
    script = &cpu;
    zelk::ProbeCache cache = {0x14, 1};
    CpuFeatureMask mask = kUntouched;
    EXPECT_EQ(zelk::ProbeCpuFeaturesWith(kScriptedPrimitives, cache, &mask), 1);
    EXPECT_EQ(mask, 0x14u);
    EXPECT_EQ(cpu.hasCpuidCalls, 0);
    EXPECT_TRUE(cpu.leavesRead.empty());
    EXPECT_EQ(cpu.osSupportsAvxCalls, 0);
    script = nullptr;
}

// Masks no probe produces; the rules read only the bits they name.
TEST(ChooseTier, ReadsOnlyTheNamedBits) {
    const CpuFeatureMask kNamedBits = 0x8374;
    struct Case {
        int32_t probed;
        CpuFeatureMask mask;
        int tier;
    } cases[] = {
        {0, kNamedBits, 0},               // no CPUID wins over any mask
        {1, ~kNamedBits, 0},              // every other bit, high word included
        {1, ~kNamedBits | 0x4, 1},
        {1, 0x8200, 0},                   // AVX state and group without the AVX bit
        {1, 0x8100 | 0x4, 1},             // AVX and group without the AVX state
        {1, 0x300, 5},
        {1, 0x8300, 6},
        {1, 0x60, 4},                     // SSE4.1 and MOVBE alone
        {1, 0x30, 3},                     // SSSE3 and MOVBE without SSE2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zelk::ChooseTier(c.probed, c.mask), c.tier)
            << "probed " << c.probed << " mask 0x" << std::hex << c.mask;
    }
}

// DllMain runs InitDispatch on every thread attach and detach: each run
// must store the same tier, the one the first probe chose.
TEST(InitDispatch, RepeatedRunsKeepTheTier) {
    zelk::InitDispatch();
    const int32_t first = zelk::selectedTier;
    EXPECT_EQ(first, zelk::test::HostTier());
    for (int i = 0; i < 16; ++i) {
        zelk::InitDispatch();
        ASSERT_EQ(zelk::selectedTier, first) << "run " << i;
        ASSERT_EQ(zelk::SelectedTier(), first);
    }
}

// The kernel's own view of this processor ("flags" of /proc/cpuinfo; it
// lists avx only when it saves the AVX state) against the real probe.
std::set<std::string> KernelCpuFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::set<std::string> flags;
        std::string flag;
        while (words >> flag) flags.insert(flag);
        return flags;
    }
    return {};
}

TEST(RealProbe, AgreesWithTheKernelsViewOfThisProcessor) {
    const std::set<std::string> flags = KernelCpuFlags();
    if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags";
    auto has = [&](const char* f) { return flags.count(f) != 0; };

    CpuFeatureMask expected = 0;
    if (has("sse2")) expected |= zelk::CpuFeatureSse2;
    if (has("ssse3")) expected |= zelk::CpuFeatureSsse3;
    if (has("movbe")) expected |= zelk::CpuFeatureMovbe;
    if (has("sse4_1")) expected |= zelk::CpuFeatureSse41;
    if (has("avx")) expected |= zelk::CpuFeatureAvx | zelk::CpuFeatureAvxOsSaved;
    if (has("avx2") && has("fma") && has("bmi1") && has("bmi2")) {
        expected |= zelk::CpuFeatureAvx2Group;
    }

    EXPECT_EQ(zelk::HasCpuid(), 1);
    EXPECT_EQ(zelk::OsSupportsAvx(), has("avx") ? 1 : 0);
    zelk::ProbeCache cache = {0, 0};
    CpuFeatureMask mask = 0;
    ASSERT_EQ(zelk::ProbeCpuFeaturesWith(zelk::kHardwareCpu, cache, &mask), 1);
    EXPECT_EQ(mask, expected) << std::hex << "probe 0x" << mask << " kernel 0x" << expected;

    CpuFeatureMask processMask = 0;
    ASSERT_EQ(zelk::ProbeCpuFeatures(&processMask), 1);
    EXPECT_EQ(processMask, mask);
    std::printf("this processor runs tier %d (%s)\n", zelk::ChooseTier(1, mask),
                zelk::test::TierName(zelk::ChooseTier(1, mask)));
}

}  // namespace
