// The options of the commands that run jobs, read into the plain values the
// jobs take: --max-pixels for the size limit, --threads for the worker pool.
#pragma once

#include <cstdint>
#include <string>

#include "commands/cli_args.h"

namespace zelkimg {

// The value of --max-pixels N, or kDefaultMaxPixels. Returns 1, or 0 with
// *error set.
int ReadMaxPixels(const ParsedArgs& args, int64_t* maxPixels, std::string* error);

// --threads N: 1 to kMaxThreads; without the option, the cores this process may use.
int ParseThreadCount(const std::string* text, int* threads, std::string* error);

}  // namespace zelkimg
