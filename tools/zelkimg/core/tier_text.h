// The processor tier the library selects here, in words. The library keeps
// its tier to itself, so this applies the engine's own rules to the same probe.
#pragma once

#include <string>

namespace zelkimg {

int HostTier();
// "6 avx2 (AVX2, FMA, BMI1, BMI2)"
std::string TierText(int tier);

}  // namespace zelkimg
