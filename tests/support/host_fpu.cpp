/*
 * Reads and writes the x87 control word and MXCSR with one inline instruction each; the MXCSR pair
 * checks ProbedTier() first, so stmxcsr and ldmxcsr do not run below tier 1.
 */
#include "host_fpu.h"

#include "cpu/cpu_probe.h"

namespace zelk {
namespace test {

uint16_t ReadX87ControlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void WriteX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

uint32_t ReadMxcsr() {
    if (ProbedTier() < 1) return 0;
    uint32_t value = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}

void WriteMxcsr(uint32_t value) {
    if (ProbedTier() < 1) return;
    __asm__ volatile("ldmxcsr %0" : : "m"(value));
}

// Replaces the two precision bits alone: 0x037F becomes 0x027F.
void SetHostDoublePrecision() {
#if defined(__i386__)
    // Precision control (bits 8-9) = 10b: 53-bit mantissa.
    WriteX87ControlWord(static_cast<uint16_t>((ReadX87ControlWord() & ~0x0300u) | 0x0200u));
#endif
}

}  // namespace test
}  // namespace zelk
