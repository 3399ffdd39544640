// Prints the library version (through the exports of the shared library)
// and the processor tier the probe selects on this machine.
#include <cstdio>

#include "ZelkImageUtils.h"
#include "cpu/cpu_probe.h"

int main() {
    static const char* const kTierNames[] = {"generic", "sse2",  "ssse3", "ssse3movbe",
                                             "sse41",   "avx",   "avx2"};
    zelk::InitDispatch();
    const int tier = zelk::SelectedTier();
    std::printf("ZelkImageUtils %d.%d.%d, processor tier %d (%s)\n", GetMajorVersion(),
                GetMinorVersion(), GetBugfixVersion(), tier, kTierNames[tier]);
    return 0;
}
