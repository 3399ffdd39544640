// The floating-point control state of the test host.
#pragma once

#include <cstdint>

namespace zelk {
namespace test {

// On 32-bit x86, sets the x87 precision control to 53 bits (round to
// nearest), as Windows starts every thread; elsewhere does nothing.
void SetHostDoublePrecision();

// The x87 control word (0 where not readable) and MXCSR (0 on processors
// or builds without SSE).
uint16_t ReadX87ControlWord();
void WriteX87ControlWord(uint16_t word);
uint32_t ReadMxcsr();
void WriteMxcsr(uint32_t value);

}  // namespace test
}  // namespace zelk
