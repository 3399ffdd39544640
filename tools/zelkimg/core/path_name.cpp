#include "core/path_name.h"

#include <cstring>

namespace zelkimg {

namespace {

int IsSeparator(char c) { return c != '\0' && std::strchr(kPathSeparators, c) != nullptr; }

}  // namespace

size_t FileNameStart(const std::string& path) {
    const size_t last = path.find_last_of(kPathSeparators);
    return last == std::string::npos ? 0 : last + 1;
}

std::string FileNameOf(const std::string& path) { return path.substr(FileNameStart(path)); }

std::string FolderOfPath(const std::string& path) {
    const size_t start = FileNameStart(path);
    if (start == 0) return ".";
    // A drive's colon ends a root; so does a separator with nothing or a
    // separator before it.
    const char last = path[start - 1];
    if (last == ':' || start == 1 || IsSeparator(path[start - 2])) return path.substr(0, start);
    return path.substr(0, start - 1);
}

}  // namespace zelkimg
