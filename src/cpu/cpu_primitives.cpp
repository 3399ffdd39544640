#include "cpu/cpu_primitives.h"

#include <cpuid.h>

namespace zelk {

int32_t HasCpuid() {
#if defined(__x86_64__)
    return 1;  // every x86-64 processor has CPUID
#else
    uint32_t before;
    uint32_t after;
    __asm__ volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl $0x200000, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl"  // restore the flags as they were
        : "=&r"(before), "=&r"(after)
        :
        : "cc");
    return ((before ^ after) & 0x200000u) != 0 ? 1 : 0;
#endif
}

void ReadCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    uint32_t a, b, c, d;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
}

int32_t OsSupportsAvx() {
    uint32_t regs[4];
    ReadCpuid(regs, 1, 0);
    const uint32_t osxsave = 1u << 27;
    const uint32_t avx = 1u << 28;
    if ((regs[2] & osxsave) == 0 || (regs[2] & avx) == 0) return 0;
    uint32_t lo, hi;
    // XGETBV spelled as bytes so this generic unit needs no XSAVE flag.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    (void)hi;
    return (lo & 0x6u) == 0x6u ? 1 : 0;
}

const CpuPrimitives kHardwareCpu = {HasCpuid, ReadCpuid, OsSupportsAvx};

}  // namespace zelk
