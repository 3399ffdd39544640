/*
 * Reads the limits that several commands share. Each reader returns 1 with a usable value, which
 * is the default when the option is absent, or 0 with a message that quotes the text given. Sizes
 * and pixel counts go through ParseLargeCount, whose digit limit rules out overflow while the
 * number is built; thread counts go through ParseWholeCount.
 */
#include "commands/job_options.h"

#include <cstdint>

#include "core/memory_budget.h"
#include "core/size_limit.h"
#include "jobs/worker_pool.h"

namespace zelkimg {

namespace {

// 1 to 12 digits, a count far inside 64 bits.
int ParseLargeCount(const std::string& text, int64_t* value) {
    *value = 0;
    bool digits = !text.empty() && text.size() <= 12;
    for (char c : text) {
        if (c < '0' || c > '9') digits = false;
        // Adding stops at the first bad character, and never starts for a text over 12 characters,
        // so the sum cannot overflow.
        if (digits) *value = *value * 10 + (c - '0');
    }
    return digits;
}

}  // namespace

int ReadMaxPixels(const ParsedArgs& args, int64_t* maxPixels, std::string* error) {
    *maxPixels = kDefaultMaxPixels;
    const std::string* text = FindOption(args, "--max-pixels");
    if (text == nullptr) return 1;
    int64_t value = 0;
    if (!ParseLargeCount(*text, &value) || value < 1) {
        *error = "--max-pixels '" + *text + "' is not a positive whole number";
        return 0;
    }
    *maxPixels = value;
    return 1;
}

int ReadMaxMemory(const ParsedArgs& args, int64_t* bytes, std::string* error) {
    *bytes = kDefaultMaxMemory;
    const std::string* text = FindOption(args, "--max-memory");
    if (text == nullptr) return 1;
    std::string digits = *text;
    int shift = 0;
    // back() must not be called on an empty string; the empty text is refused by ParseLargeCount
    // below.
    const char unit = digits.empty() ? '\0' : digits.back();
    if (unit == 'K' || unit == 'k') shift = 10;
    if (unit == 'M' || unit == 'm') shift = 20;
    if (unit == 'G' || unit == 'g') shift = 30;
    if (shift != 0) digits.pop_back();
    int64_t value = 0;
    // Comparing before the shift keeps it from overflowing: with G the largest count is INT64_MAX
    // >> 30, or 8589934591. Twelve digits with K or M always fit. "4M" gives 4 << 20, or 4194304.
    if (!ParseLargeCount(digits, &value) || value < 1 || value > (INT64_MAX >> shift)) {
        *error = "--max-memory '" + *text + "' is not a positive size (bytes, or with K, M or G)";
        return 0;
    }
    *bytes = value << shift;
    return 1;
}

int ParseThreadCount(const std::string* text, int* threads, std::string* error) {
    if (text == nullptr) {
        *threads = UsableCores();
        return 1;
    }
    int64_t value = 0;
    // The length is tested first, so a long text is never parsed; "0008" is refused for its four
    // characters.
    const bool ok = text->size() <= 3 && ParseWholeCount(*text, &value);
    if (!ok || value < 1 || value > kMaxThreads) {
        *error = "--threads needs a count from 1 to " + std::to_string(kMaxThreads) + ", not '" +
                 *text + "'";
        return 0;
    }
    *threads = static_cast<int>(value);
    return 1;
}

}  // namespace zelkimg
