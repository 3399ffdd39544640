// The answer to --version, at the top level and in every command.
#pragma once

#include <cstdio>

namespace zelkimg {

// "zelkimg with ZelkImageUtils 1.1.0"
void PrintVersion(FILE* stream);

}  // namespace zelkimg
