// The three processor primitives the feature probe is built on, and the
// seam that lets a test script any processor.
#pragma once

#include <cstdint>

namespace zelk {

// Whether the CPUID instruction exists (the EFLAGS ID bit can be flipped).
int32_t HasCpuid();
// CPUID with EAX = leaf, ECX = subleaf; regs receives EAX, EBX, ECX, EDX.
void ReadCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf);
// Whether the processor reports AVX and the OS saves SSE and AVX state.
int32_t OsSupportsAvx();

struct CpuPrimitives {
    int32_t (*hasCpuid)();
    void (*readCpuid)(uint32_t regs[4], uint32_t leaf, uint32_t subleaf);
    int32_t (*osSupportsAvx)();
};

// The real processor.
extern const CpuPrimitives kHardwareCpu;

}  // namespace zelk
