#include "output_names.h"

#include <cctype>
#include <cstdio>

namespace zelkimg {

namespace {

// Position of the dot that starts the extension, or npos. A leading dot
// names a hidden file and starts no extension.
size_t ExtensionDot(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
    return dot;
}

}  // namespace

std::string NumberedOutputName(const std::string& output, int64_t frame) {
    char number[32];
    std::snprintf(number, sizeof number, "_%04lld", static_cast<long long>(frame));
    const size_t dot = ExtensionDot(output);
    if (dot == std::string::npos) return output + number;
    return output.substr(0, dot) + number + output.substr(dot);
}

std::string ExtensionOf(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace zelkimg
