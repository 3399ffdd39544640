// How many processors this process may run on.
#pragma once

namespace zelkimg {

// The processors in the process's affinity mask; 0 when the system does not say.
int AffinityCores();

}  // namespace zelkimg
