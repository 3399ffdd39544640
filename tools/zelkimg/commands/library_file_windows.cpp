#include "commands/library_file.h"

#include <vector>

#include "io/wide_names_windows.h"

namespace zelkimg {

std::string LibraryFile() {
    const HMODULE library = GetModuleHandleW(L"ZelkImageUtils.dll");
    if (library == nullptr) return "(unknown)";
    // A path may be longer than MAX_PATH; the buffer grows until it fits.
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(library, name.data(), DWORD(name.size()));
        if (length == 0) return "(unknown)";
        if (length < name.size()) return Utf8Name(name.data());
        name.resize(name.size() * 2);
    }
}

}  // namespace zelkimg
