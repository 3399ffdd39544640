/*
 * Maps "-" to the process's shared stdin and other names to newly opened files, so callers can
 * close either, or null, through the same call.
 */
#include "io/input_stream.h"

#include <cerrno>

#include "core/report.h"
#include "io/file_system.h"

namespace zelkimg {

int IsStdioName(const std::string& name) { return name == "-"; }

FILE* OpenInputStream(const std::string& path, std::string* error) {
    if (IsStdioName(path)) return stdin;
    FILE* file = OpenFileForReading(path);
    if (file == nullptr) *error = SystemError(errno);
    return file;
}

void CloseInputStream(FILE* file) {
    if (file != nullptr && file != stdin) std::fclose(file);
}

}  // namespace zelkimg
