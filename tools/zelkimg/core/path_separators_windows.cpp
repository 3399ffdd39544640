#include "core/path_name.h"

namespace zelkimg {

// "C:name" is name in the current folder of drive C.
const char kPathSeparators[] = "/\\:";

}  // namespace zelkimg
