// The options of the commands that run jobs, read into the plain values the
// jobs take: --max-pixels for the size limit, --max-memory for the
// decoders' budget, --threads for the worker pool.
#pragma once

#include <cstdint>
#include <string>

#include "commands/cli_args.h"

namespace zelkimg {

// The value of --max-pixels N, or kDefaultMaxPixels. Returns 1, or 0 with
// *error set.
int ReadMaxPixels(const ParsedArgs& args, int64_t* maxPixels, std::string* error);

// The value of --max-memory N (bytes, or with K, M or G: times 1024, 1024^2,
// 1024^3), or kDefaultMaxMemory. Returns 1, or 0 with *error set.
int ReadMaxMemory(const ParsedArgs& args, int64_t* bytes, std::string* error);

// --threads N: 1 to kMaxThreads; without the option, the cores this process may use.
int ParseThreadCount(const std::string* text, int* threads, std::string* error);

}  // namespace zelkimg
