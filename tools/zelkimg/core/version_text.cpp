/*
 * Prints the tool's name and the library's three version numbers on the caller's stream.
 */
#include "core/version_text.h"

#include "ZelkImageUtils.h"

namespace zelkimg {

void PrintVersion(FILE* stream) {
    std::fprintf(stream, "zelkimg with ZelkImageUtils %d.%d.%d\n", GetMajorVersion(),
                 GetMinorVersion(), GetBugfixVersion());
}

}  // namespace zelkimg
