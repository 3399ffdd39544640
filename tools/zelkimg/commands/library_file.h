// The file the ZelkImageUtils library was loaded from, for `info`.
#pragma once

#include <string>

namespace zelkimg {

// "(unknown)" when the system does not say.
std::string LibraryFile();

}  // namespace zelkimg
