/*
 * Counts the bits of the calling thread's affinity mask on Linux.
 */
#include "jobs/affinity_cores.h"

#include <sched.h>

namespace zelkimg {

int AffinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

}  // namespace zelkimg
