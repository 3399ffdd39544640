// What the process sets up before the command line is read.
#pragma once

namespace zelkimg {

// Linux: a reader that closes its end of a pipe makes writes fail with
// EPIPE, which the writers handle, instead of killing the process.
// Windows: standard streams in binary mode, so pictures and messages go out
// byte for byte as on Linux, and *argv replaced by the arguments in UTF-8.
void PrepareProcess(int* argc, char*** argv);

}  // namespace zelkimg
