#include "core/path_name.h"

namespace zelkimg {

const char kPathSeparators[] = "/";

}  // namespace zelkimg
