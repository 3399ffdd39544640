#include "jobs/affinity_cores.h"

#include <windows.h>

namespace zelkimg {

// The mask covers the process's processor group, at most 64 processors.
int AffinityCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
}

}  // namespace zelkimg
