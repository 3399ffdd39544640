#include <windows.h>

#include <cerrno>

#include "io/image_output.h"

namespace zelkimg {

// A pipe has no state to ask for its reader; the failed write itself said
// so, as EPIPE from the C library or the system's error for a pipe that is
// being closed or has been.
int StdoutFailure() {
    const DWORD code = GetLastError();
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_PIPE) return WriteFailed;
    if (errno == EPIPE || code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE ||
        code == ERROR_PIPE_NOT_CONNECTED) {
        return WriteReaderGone;
    }
    return WriteFailed;
}

}  // namespace zelkimg
