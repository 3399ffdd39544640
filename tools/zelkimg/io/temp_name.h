// The names temporary files take in the target's folder (io/temp_file.h):
// .zelkimg-PID-XXXXXX, short whatever the target's name, and telling which
// process made them.
#pragma once

#include <cstddef>
#include <string>

namespace zelkimg {

// Characters after the last '-': six, of the writer's choosing.
constexpr size_t kTempSuffixLength = 6;

// folder + "/.zelkimg-PID-", to which the suffix is added.
std::string TempNamePrefix(const std::string& folder, long long pid);
// The PID in a name of that form, or 0 for any other name.
long long OwnerOfTempName(const char* name);

}  // namespace zelkimg
