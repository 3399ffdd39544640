// The caller's floating-point control state across every export at every
// tier: the x87 control word and MXCSR come back as they were, and under a
// host's non-default rounding or flush-to-zero the results are those of the
// reference computed under the same mode (the float tiers use the current
// mode; nothing resets it). Loading and unloading the shared library leaves
// both registers as they were too.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "export_case.h"
#include "host_fpu.h"
#include "scoped_setting.h"
#include "tier_test.h"

namespace {

using namespace zelk::test;

struct HostMode {
    const char* name;
    uint16_t x87;    // control word; precision/rounding fields and masks
    uint32_t mxcsr;  // masks, rounding field (bits 13-14), FTZ (15), DAZ (6)
};

// x87: 0x037F default (64-bit precision), 0x027F 53-bit, 0x007F 24-bit;
// rounding bits 10-11. MXCSR: 0x1F80 default.
const HostMode kModes[] = {
    {"default", 0x037F, 0x1F80},
    {"double precision, round down", 0x067F, 0x3F80},
    {"round up", 0x0B7F, 0x5F80},
    {"round toward zero", 0x0F7F, 0x7F80},
    {"flush to zero and denormals are zero", 0x027F, 0x9FC0},
    {"x87 single precision", 0x007F, 0x1F80},
};

class ScopedFpu {
public:
    ScopedFpu(uint16_t x87, uint32_t mxcsr) : x87_(ReadX87ControlWord()), mxcsr_(ReadMxcsr()) {
        WriteX87ControlWord(x87);
        WriteMxcsr(mxcsr);
    }
    ~ScopedFpu() {
        WriteX87ControlWord(x87_);
        WriteMxcsr(mxcsr_);
    }

private:
    uint16_t x87_;
    uint32_t mxcsr_;
};

class ControlRegisters : public PerTierTest {};

TEST_P(ControlRegisters, EveryExportKeepsTheHostModeAndFollowsIt) {
    ScopedTier forced(tier());
    for (const HostMode& mode : kModes) {
        // The 24-bit x87 precision changes the generic tier's results by
        // design (see README), and in 32-bit builds the reference's own
        // arithmetic (it computes on the x87 unit); only the registers are
        // checked there.
        const bool singlePrecision = (mode.x87 & 0x0300) == 0;
        const bool referenceOnX87 = sizeof(void*) == 4;
        for (ExportKind kind :
             {ExportKind::Nearest, ExportKind::Linear, ExportKind::Bgr, ExportKind::Rgb}) {
            for (uint64_t seed = 1; seed <= 3; ++seed) {
                const ExportCase c = RandomExportCase(kind, 37, seed * 97 + tier());
                SCOPED_TRACE(std::string(mode.name) + ": " + Describe(c));
                ExportImages images(c);
                std::vector<uint8_t> want;
                uint16_t x87After = 0;
                uint32_t mxcsrAfter = 0;
                uint16_t x87Set = 0;
                uint32_t mxcsrSet = 0;
                int32_t result = 0;
                {
                    ScopedFpu host(mode.x87, mode.mxcsr);
                    x87Set = ReadX87ControlWord();
                    mxcsrSet = ReadMxcsr();
                    result = CallExport(images);
                    x87After = ReadX87ControlWord();
                    mxcsrAfter = ReadMxcsr();
                    want = ExpectedDestination(images, tier());
                }
                EXPECT_EQ(result, 1);
                EXPECT_EQ(x87After, x87Set) << "x87 control word changed";
                EXPECT_EQ(mxcsrAfter & ~0x3Fu, mxcsrSet & ~0x3Fu) << "MXCSR control bits changed";
                if (!(singlePrecision && (tier() == 0 || referenceOnX87))) {
                    EXPECT_EQ(images.dst.bytes, want);
                }
            }
        }
    }
}

// Exact twofold reductions, which tiers may send down a path of their own,
// under every host mode (both step signs; a width with a tail after whole
// blocks of eight pixels).
TEST_P(ControlRegisters, TwofoldReductionFollowsTheHostMode) {
    ScopedTier forced(tier());
    const ExportCase cases[] = {
        {ExportKind::Linear, 34, 18, 17, 9, 3, 5, false, true, 11},
        {ExportKind::Linear, 64, 48, 32, 24, 0, 0, true, false, 12},
    };
    for (const HostMode& mode : kModes) {
        // As above: at 24-bit x87 precision the generic tier and an x87
        // reference differ by design.
        const bool singlePrecision = (mode.x87 & 0x0300) == 0;
        if (singlePrecision && (tier() == 0 || sizeof(void*) == 4)) continue;
        for (const ExportCase& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ": " + Describe(c));
            ExportImages images(c);
            std::vector<uint8_t> want;
            int32_t result = 0;
            {
                ScopedFpu host(mode.x87, mode.mxcsr);
                result = CallExport(images);
                want = ExpectedDestination(images, tier());
            }
            EXPECT_EQ(result, 1);
            EXPECT_EQ(images.dst.bytes, want);
        }
    }
}

ZELK_INSTANTIATE_PER_TIER(ControlRegisters);

// dlopen runs the library's start-up (the probe and tier selection), and
// dlclose unloads it: neither touches the control registers.
TEST(ControlRegistersAtLoad, LoadingAndUnloadingKeepsBothRegisters) {
    for (const HostMode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ScopedFpu host(mode.x87, mode.mxcsr);
        const uint16_t x87 = ReadX87ControlWord();
        const uint32_t mxcsr = ReadMxcsr();
        void* library = dlopen(ZELK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        EXPECT_EQ(ReadX87ControlWord(), x87);
        EXPECT_EQ(ReadMxcsr(), mxcsr);
        auto major = reinterpret_cast<int32_t (*)()>(dlsym(library, "GetMajorVersion"));
        ASSERT_NE(major, nullptr);
        EXPECT_EQ(major(), 1);
        EXPECT_EQ(dlclose(library), 0);
        EXPECT_EQ(ReadX87ControlWord(), x87);
        EXPECT_EQ(ReadMxcsr(), mxcsr);
    }
}

}  // namespace
