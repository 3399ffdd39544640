/*
 * Makes the process ignore SIGPIPE and leaves the arguments as they are.
 */
#include "commands/process_setup.h"

#include <csignal>

namespace zelkimg {

void PrepareProcess(int*, char***) { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace zelkimg
