/*
 * Asks the dynamic loader which file holds GetMajorVersion, a function of the library, and returns
 * that path.
 */
#include "commands/library_file.h"

#include <dlfcn.h>

#include "ZelkImageUtils.h"

namespace zelkimg {

std::string LibraryFile() {
    Dl_info where;
    if (dladdr(reinterpret_cast<void*>(&GetMajorVersion), &where) == 0 ||
        where.dli_fname == nullptr) {
        return "(unknown)";
    }
    return where.dli_fname;
}

}  // namespace zelkimg
