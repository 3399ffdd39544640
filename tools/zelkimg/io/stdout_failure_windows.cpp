#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>

#include "io/image_output.h"

namespace zelkimg {

// A pipe has no state to ask for its reader; the failed write itself said
// so. The C library reports a pipe whose reader has gone as EPIPE, or, for
// the system's codes it has no errno value for (ERROR_NO_DATA,
// ERROR_PIPE_NOT_CONNECTED), as EINVAL, which a write to a pipe gives for
// nothing else.
int StdoutFailure() {
    const int error = errno;
    const DWORD code = GetLastError();
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_PIPE) return WriteFailed;
    if (error == EPIPE || error == EINVAL || code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE ||
        code == ERROR_PIPE_NOT_CONNECTED) {
        return WriteReaderGone;
    }
    return WriteFailed;
}

int StdoutIsTerminal() { return _isatty(_fileno(stdout)) ? 1 : 0; }

}  // namespace zelkimg
