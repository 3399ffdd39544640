#include "commands/job_options.h"

#include "core/size_limit.h"
#include "jobs/worker_pool.h"

namespace zelkimg {

int ReadMaxPixels(const ParsedArgs& args, int64_t* maxPixels, std::string* error) {
    *maxPixels = kDefaultMaxPixels;
    const std::string* text = FindOption(args, "--max-pixels");
    if (text == nullptr) return 1;
    int64_t value = 0;
    bool digits = !text->empty() && text->size() <= 12;
    for (char c : *text) {
        if (c < '0' || c > '9') digits = false;
        if (digits) value = value * 10 + (c - '0');
    }
    if (!digits || value < 1) {
        *error = "--max-pixels '" + *text + "' is not a positive whole number";
        return 0;
    }
    *maxPixels = value;
    return 1;
}

int ParseThreadCount(const std::string* text, int* threads, std::string* error) {
    if (text == nullptr) {
        *threads = UsableCores();
        return 1;
    }
    int64_t value = 0;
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
