#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/image_output.h"

namespace zelkimg {

int StdoutFailure() {
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
        return WriteFailed;
    }
    // A pipe without a reader polls as an error.
    pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0) return WriteReaderGone;
    return WriteFailed;
}

int StdoutIsTerminal() { return isatty(STDOUT_FILENO) ? 1 : 0; }

}  // namespace zelkimg
