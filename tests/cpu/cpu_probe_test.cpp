#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu_probe.h"
#include "scoped_setting.h"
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

// What a processor reports: CPUID leaves 0, 1 and 7 and the XCR0 register.
struct Processor {
    int32_t hasCpuid;
    uint32_t highestLeaf;
    uint32_t ecx1;
    uint32_t edx1;
    uint32_t ebx7;
    uint32_t xcr0;
};

// One scripted processor and a record of every primitive call the probe
// makes.
struct ScriptedCpu {
    Processor cpu;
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
    return script->cpu.hasCpuid;
}

void ScriptedReadCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    script->leavesRead.push_back(leaf);
    if (subleaf != 0) script->nonZeroSubleaf = true;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) {
        regs[0] = script->cpu.highestLeaf;
        regs[1] = 0x756e6547;  // a vendor string, which the probe ignores
    } else if (leaf == 1) {
        regs[0] = 0x000306c3;
        regs[2] = script->cpu.ecx1;
        regs[3] = script->cpu.edx1;
    } else if (leaf == 7 && leaf <= script->cpu.highestLeaf) {
        regs[1] = script->cpu.ebx7;
    }
}

// The contract of the real primitive: AVX and OSXSAVE reported, and XCR0
// enabling both SSE and AVX state.
int32_t ScriptedOsSupportsAvx() {
    ++script->osSupportsAvxCalls;
    const bool reported = (script->cpu.ecx1 & kEcxOsxsave) && (script->cpu.ecx1 & kEcxAvx);
    return reported && (script->cpu.xcr0 & 0x6) == 0x6 ? 1 : 0;
}

const zelk::CpuPrimitives kScriptedPrimitives = {ScriptedHasCpuid, ScriptedReadCpuid,
                                                 ScriptedOsSupportsAvx};

constexpr CpuFeatureMask kUntouched = 0xA5A5A5A5DEADBEEFull;

struct ProbeCase {
    const char* name;
    Processor cpu;
    // expected
    int32_t probed;
    CpuFeatureMask mask;
    int tier;
};

// Real processors and variants of them, one register changed.
constexpr Processor kHaswell = {1, 13, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx};
constexpr Processor kSandyBridge = {1, 13, kEcxSandyBridge, kEdxBase, 0, kXcr0SseAvx};
constexpr Processor HighestLeaf(Processor p, uint32_t leaf) {
    p.highestLeaf = leaf;
    return p;
}
constexpr Processor Ecx1(Processor p, uint32_t ecx) {
    p.ecx1 = ecx;
    return p;
}
constexpr Processor Ebx7(Processor p, uint32_t ebx) {
    p.ebx7 = ebx;
    return p;
}
constexpr Processor Xcr0(Processor p, uint32_t xcr0) {
    p.xcr0 = xcr0;
    return p;
}
constexpr Processor Leaf1(uint32_t highest, uint32_t ecx, uint32_t edx) {
    return {1, highest, ecx, edx, 0, 0};
}

const ProbeCase kProbeCases[] = {
    {"NoCpuid", {0, 0, 0, 0, 0, 0}, 0, kUntouched, 0},
    {"NoCpuidDespiteFeatureData", {0, 13, kEcxHaswell, kEdxBase, kEbx7Haswell, kXcr0SseAvx},
     0, kUntouched, 0},
    {"CpuidButNoFeatures", Leaf1(1, 0, 0), 1, 0x0, 0},
    {"X87AndSseOnly", Leaf1(2, kEcxNoise, kEdxNoise), 1, 0x0, 0},
    {"MovbeAlone", Leaf1(1, kEcxMovbe, kEdxNoise), 1, 0x20, 0},
    {"Sse2", Leaf1(2, kEcxNoise, kEdxBase), 1, 0x4, 1},
    {"MovbeWithoutSsse3", Leaf1(2, kEcxNoise | kEcxMovbe, kEdxBase), 1, 0x24, 1},
    {"Ssse3", Leaf1(10, kEcxNoise | kEcxSsse3, kEdxBase), 1, 0x14, 2},
    {"Ssse3Movbe", Leaf1(10, kEcxNoise | kEcxSsse3 | kEcxMovbe, kEdxBase), 1, 0x34, 3},
    {"Ssse3WithoutSse2", Leaf1(10, kEcxNoise | kEcxSsse3, kEdxNoise), 1, 0x10, 2},
    {"Sse41WithoutSsse3", Leaf1(11, kEcxNoise | kEcxSse41, kEdxBase), 1, 0x44, 4},
    {"Nehalem", Leaf1(11, kEcxNehalem, kEdxBase), 1, 0x54, 4},
    {"Sse41WithMovbe", Leaf1(11, kEcxNehalem | kEcxMovbe, kEdxBase), 1, 0x74, 4},
    {"SandyBridge", kSandyBridge, 1, 0x354, 5},
    {"AvxXcr0LacksAvxState", Xcr0(kSandyBridge, 0x3), 1, 0x154, 4},
    {"AvxXcr0LacksSseState", Xcr0(kSandyBridge, 0x5), 1, 0x154, 4},
    {"AvxOsxsaveClear", Ecx1(kSandyBridge, kEcxSandyBridge & ~kEcxOsxsave), 1, 0x154, 4},
    {"OsxsaveWithoutAvx", Ecx1(kSandyBridge, kEcxNehalem | kEcxOsxsave), 1, 0x54, 4},
    {"AvxWithoutSse41OrSsse3", Ecx1(kSandyBridge, kEcxNoise | kEcxOsxsave | kEcxAvx), 1, 0x304,
     5},
    {"AvxWithoutSse2", {1, 13, kEcxOsxsave | kEcxAvx, 0, 0, kXcr0SseAvx}, 1, 0x300, 5},
    {"Haswell", kHaswell, 1, 0x8374, 6},
    {"HaswellWithoutBmi2", Ebx7(kHaswell, kEbx7Haswell & ~kEbx7Bmi2), 1, 0x374, 5},
    {"HaswellWithoutBmi1", Ebx7(kHaswell, kEbx7Haswell & ~kEbx7Bmi1), 1, 0x374, 5},
    {"HaswellWithoutAvx2", Ebx7(kHaswell, kEbx7Haswell & ~kEbx7Avx2), 1, 0x374, 5},
    {"HaswellWithoutFma", Ecx1(kHaswell, kEcxHaswell & ~kEcxFma), 1, 0x374, 5},
    {"HighestLeafSix", HighestLeaf(kHaswell, 6), 1, 0x374, 5},
    {"HighestLeafSeven", HighestLeaf(kHaswell, 7), 1, 0x8374, 6},
    // The group bit is recorded, but without the AVX state the AVX rule
    // never applies.
    {"Avx2GroupWithoutAvxState", Xcr0(kHaswell, 0x3), 1, 0x8174, 4},
    {"Avx2GroupWithoutAvxBit", Ecx1(kHaswell, kEcxHaswell & ~kEcxAvx), 1, 0x8074, 4},
    // The highest leaf is compared unsigned.
    {"EveryBitSet", {1, ~0u, ~0u, ~0u, ~0u, ~0u}, 1, 0x8374, 6},
};

class ProbeTableTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override {
        const ProbeCase& c = GetParam();
        cpu_ = ScriptedCpu{c.cpu, 0, 0, {}, false};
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
    if (c.cpu.hasCpuid) {
        leaves = {0, 1};
        if (c.cpu.highestLeaf >= 7) leaves.push_back(7);
    }
    EXPECT_EQ(cpu_.leavesRead, leaves);
    const bool osxsaveAndAvx = (c.cpu.ecx1 & kEcxOsxsave) && (c.cpu.ecx1 & kEcxAvx);
    EXPECT_EQ(cpu_.osSupportsAvxCalls, c.cpu.hasCpuid && osxsaveAndAvx ? 1 : 0);

    if (c.cpu.hasCpuid) {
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
        EXPECT_EQ(again, c.cpu.hasCpuid ? c.mask : kUntouched ^ 0xFF) << "call " << call;
        EXPECT_EQ(cpu_.hasCpuidCalls, c.cpu.hasCpuid ? 1 : call) << "call " << call;
    }
    EXPECT_EQ(cpu_.leavesRead.size(), cpuidAfterFirst);
    EXPECT_EQ(cpu_.osSupportsAvxCalls, osCallsAfterFirst);
}

INSTANTIATE_TEST_SUITE_P(Processors, ProbeTableTest, ::testing::ValuesIn(kProbeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProbeCache, AFilledCacheAnswersWithoutTouchingTheProcessor) {
    ScriptedCpu cpu = {kHaswell, 0, 0, {}, false};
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

// The core cache reading: what the cache leaves of a processor say, and
// every CPUID call the reading makes.
struct CacheLeaf {
    uint32_t eax, ebx, ecx;
};

// A deterministic cache leaf entry (leaf 4, 0x8000001D): type (1 data, 2
// code, 3 unified), level, and the geometry stored as one less.
constexpr CacheLeaf Cache(uint32_t type, uint32_t level, uint32_t ways, uint32_t lineBytes,
                          uint32_t sets) {
    return {type | (level << 5), ((ways - 1) << 22) | (lineBytes - 1), sets - 1};
}

struct CacheProcessor {
    const char* vendor;        // twelve letters
    uint32_t highestLeaf;
    uint32_t highestExtended;
    bool topologyExtensions;   // leaf 0x80000001 ECX bit 22
    CacheLeaf leaf4[6];        // then type 0
    CacheLeaf leaf1D[6];
    uint32_t l2KiB;            // leaf 0x80000006 ECX bits 31-16
    bool endlessLeaf4;         // leaf 4 lists level-one caches past its six entries
};

struct CacheCase {
    const char* name;
    CacheProcessor cpu;
    uint32_t bytes;
    std::vector<uint32_t> leaves;  // leaves read, in order
};

const CacheProcessor* cacheScript = nullptr;
std::vector<uint32_t> cacheLeavesRead;

int32_t CacheHasCpuid() { return cacheScript->vendor != nullptr ? 1 : 0; }

void CacheReadCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    cacheLeavesRead.push_back(leaf);
    const CacheProcessor& p = *cacheScript;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) {
        regs[0] = p.highestLeaf;
        std::memcpy(&regs[1], p.vendor, 4);
        std::memcpy(&regs[3], p.vendor + 4, 4);
        std::memcpy(&regs[2], p.vendor + 8, 4);
    } else if (leaf == 4 && leaf <= p.highestLeaf) {
        const CacheLeaf entry = subleaf < 6 && p.leaf4[subleaf].eax != 0 ? p.leaf4[subleaf]
                                : p.endlessLeaf4 ? Cache(1, 1, 12, 64, 64)
                                                 : CacheLeaf{0, 0, 0};
        regs[0] = entry.eax;
        regs[1] = entry.ebx;
        regs[2] = entry.ecx;
    } else if (leaf == 0x80000000u) {
        regs[0] = p.highestExtended;
    } else if (leaf >= 0x80000000u && leaf <= p.highestExtended) {
        if (leaf == 0x80000001u) regs[2] = p.topologyExtensions ? 1u << 22 : 0;
        if (leaf == 0x80000006u) regs[2] = (p.l2KiB << 16) | 0x40;  // and a 64-byte line
        if (leaf == 0x8000001Du && subleaf < 6) {
            regs[0] = p.leaf1D[subleaf].eax;
            regs[1] = p.leaf1D[subleaf].ebx;
            regs[2] = p.leaf1D[subleaf].ecx;
        }
    }
}

int32_t CacheOsSupportsAvx() { return 0; }

const zelk::CpuPrimitives kCachePrimitives = {CacheHasCpuid, CacheReadCpuid, CacheOsSupportsAvx};

constexpr CacheLeaf kL1d48 = Cache(1, 1, 12, 64, 64);
constexpr CacheLeaf kL1i32 = Cache(2, 1, 8, 64, 64);
constexpr CacheLeaf kL3 = Cache(3, 3, 16, 64, 32768);
// 1.25 MiB in 10 ways, 2 MiB in 16, 1 MiB in 16, 512 KiB in 8.
constexpr CacheLeaf kL2Unified1280 = Cache(3, 2, 10, 64, 2048);
constexpr CacheLeaf kL2Unified2048 = Cache(3, 2, 16, 64, 2048);
constexpr CacheLeaf kL2Unified1024 = Cache(3, 2, 16, 64, 1024);
constexpr CacheLeaf kL2Data512 = Cache(1, 2, 8, 64, 1024);
constexpr CacheLeaf kL2Code = Cache(2, 2, 8, 64, 4096);
constexpr CacheLeaf kEnd = {0, 0, 0};

constexpr uint32_t kExt = 0x80000000u;

// The leaves a reading makes: `before`, leaf 4 `times` times, then `after`.
std::vector<uint32_t> WithLeaf4(std::vector<uint32_t> before, int times,
                                const std::vector<uint32_t>& after) {
    before.insert(before.end(), times, 4u);
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

const CacheCase kCacheCases[] = {
    // Leaf 4 wins over leaf 0x80000006 on Intel.
    {"IntelLeaf4", {"GenuineIntel", 0x20, kExt + 8, false, {kL1d48, kL1i32, kL2Unified1280, kL3}, {}, 999},
     1280u << 10, {0, 4, 4, 4}},
    {"IntelLeaf4DataCacheAfterCode", {"GenuineIntel", 0x20, kExt + 8, false, {kL1d48, kL2Code, kL2Data512, kEnd}, {}, 999},
     512u << 10, {0, 4, 4, 4}},
    // No level 2 in leaf 4, or no leaf 4: the extended leaf.
    {"IntelLeaf4WithoutLevelTwo", {"GenuineIntel", 0x20, kExt + 8, false, {kL1d48, kL1i32, kL3, kEnd}, {}, 256},
     256u << 10, {0, 4, 4, 4, 4, kExt, kExt + 6}},
    {"IntelBelowLeaf4", {"GenuineIntel", 3, kExt + 8, false, {kL1d48, kL2Unified2048}, {}, 512},
     512u << 10, {0, kExt, kExt + 6}},
    // A leaf 4 that never ends is read only so far.
    {"IntelLeaf4WithoutEnd", {"GenuineIntel", 0x20, kExt + 8, false, {kL1d48, kL1i32}, {}, 2048, true},
     2048u << 10, WithLeaf4({0}, 16, {kExt, kExt + 6})},
    // AMD and Hygon: leaf 0x8000001D with topology extensions; leaf 4,
    // which a hypervisor may fill, is not read.
    {"AmdLeaf8000001D", {"AuthenticAMD", 0x10, kExt + 0x21, true, {kL2Unified2048}, {kL1d48, kL1i32, kL2Unified1024, kL3}, 512},
     1024u << 10, {0, kExt, kExt + 1, kExt + 0x1D, kExt + 0x1D, kExt + 0x1D}},
    {"HygonLeaf8000001D", {"HygonGenuine", 0x10, kExt + 0x1F, true, {}, {kL1d48, kL2Unified2048}, 512},
     2048u << 10, {0, kExt, kExt + 1, kExt + 0x1D, kExt + 0x1D}},
    {"AmdWithoutTopologyExtensions", {"AuthenticAMD", 0x10, kExt + 0x1F, false, {}, {kL1d48, kL2Unified2048}, 512},
     512u << 10, {0, kExt, kExt + 1, kExt + 6}},
    {"AmdBelowLeaf8000001D", {"AuthenticAMD", 0x10, kExt + 0x18, true, {}, {kL1d48, kL2Unified2048}, 512},
     512u << 10, {0, kExt, kExt + 6}},
    // Other vendors: the extended leaf only.
    {"OtherVendor", {"CentaurHauls", 0x10, kExt + 0x1D, true, {kL2Unified2048}, {kL2Unified2048}, 64},
     64u << 10, {0, kExt, kExt + 6}},
    // Nothing names the cache: the default.
    {"NoExtendedCacheLeaf", {"GenuineIntel", 2, kExt + 4, false, {}, {}, 512},
     zelk::kDefaultCoreCacheBytes, {0, kExt}},
    {"ExtendedLeafSaysNothing", {"GenuineIntel", 2, kExt + 8, false, {}, {}, 0},
     zelk::kDefaultCoreCacheBytes, {0, kExt, kExt + 6}},
    {"NoCpuid", {nullptr, 0, 0, false, {}, {}, 0}, zelk::kDefaultCoreCacheBytes, {}},
};

class CoreCacheTableTest : public ::testing::TestWithParam<CacheCase> {
protected:
    void SetUp() override {
        cacheScript = &GetParam().cpu;
        cacheLeavesRead.clear();
    }
    void TearDown() override { cacheScript = nullptr; }
};

TEST_P(CoreCacheTableTest, SizeAndLeavesRead) {
    const CacheCase& c = GetParam();
    zelk::ProbeCache cache = {0, 0, 0};
    EXPECT_EQ(zelk::ProbeCoreCacheWith(kCachePrimitives, cache), c.bytes);
    EXPECT_EQ(cache.coreCacheBytes, c.bytes);
    EXPECT_EQ(cacheLeavesRead, c.leaves);

    // Read once: a second probe of the same cache asks the processor nothing.
    cacheLeavesRead.clear();
    EXPECT_EQ(zelk::ProbeCoreCacheWith(kCachePrimitives, cache), c.bytes);
    EXPECT_TRUE(cacheLeavesRead.empty());
}

INSTANTIATE_TEST_SUITE_P(Processors, CoreCacheTableTest, ::testing::ValuesIn(kCacheCases),
                         [](const ::testing::TestParamInfo<CacheCase>& info) {
                             return std::string(info.param.name);
                         });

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

// The kernel's own view of this processor's level-two cache (sysfs reads
// the same CPUID leaves) against the real probe, and the process's reading
// that InitDispatch made.
TEST(RealProbe, CoreCacheAgreesWithTheKernelsView) {
    uint32_t expected = 0;
    for (int index = 0; index < 8 && expected == 0; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
        std::ifstream level(dir + "/level"), type(dir + "/type"), size(dir + "/size");
        int l = 0;
        std::string t, text;
        if (!(level >> l) || !(type >> t) || !(size >> text)) break;
        if (l != 2 || t == "Instruction") continue;
        expected = uint32_t(std::stoul(text)) << (text.back() == 'M' ? 20 : 10);
    }
    if (expected == 0) GTEST_SKIP() << "no level-two cache in sysfs";
    zelk::ProbeCache cache = {0, 0, 0};
    EXPECT_EQ(zelk::ProbeCoreCacheWith(zelk::kHardwareCpu, cache), expected);
    EXPECT_EQ(zelk::CoreCacheBytes(), expected);
    std::printf("this processor's core cache: %u KiB\n", expected >> 10);
}

// The seam the kernel tests use: a set size is the one the kernels read,
// and the probe's reading comes back with the scope.
TEST(CoreCache, TheSeamSetsTheSizeTheKernelsRead) {
    const uint32_t probed = zelk::CoreCacheBytes();
    {
        zelk::test::ScopedCoreCache scoped(4096);
        EXPECT_EQ(zelk::CoreCacheBytes(), 4096u);
        EXPECT_FALSE(zelk::StreamsStores(2048, 2048));
        EXPECT_TRUE(zelk::StreamsStores(2048, 2049));
    }
    EXPECT_EQ(zelk::CoreCacheBytes(), probed);
}

}  // namespace
