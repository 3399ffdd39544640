/*
 * Builds and recognises temporary file names around one shared prefix, so that the PID written by
 * one function can be read back by the other.
 */
#include "io/temp_name.h"

#include <cstring>

namespace zelkimg {

namespace {

constexpr char kPrefix[] = ".zelkimg-";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

}  // namespace

std::string TempNamePrefix(const std::string& folder, long long pid) {
    return folder + "/" + kPrefix + std::to_string(pid) + "-";
}

long long OwnerOfTempName(const char* name) {
    if (std::strncmp(name, kPrefix, kPrefixLength) != 0) return 0;
    const char* digits = name + kPrefixLength;
    long long pid = 0;
    // Ten digits hold any 32-bit PID and cannot overflow pid; an eleventh fails the '-' test
    // below.
    const char* end = digits;
    while (*end >= '0' && *end <= '9' && end - digits < 10) pid = pid * 10 + (*end++ - '0');
    if (end == digits || *end != '-' || std::strlen(end + 1) != kTempSuffixLength) return 0;
    return pid;
}

}  // namespace zelkimg
