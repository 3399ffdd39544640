#include "io/atomic_output.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <vector>

#include "core/path_name.h"
#include "core/report.h"
#include "io/file_system.h"
#include "io/input_stream.h"
#include "io/wide_names_windows.h"

namespace zelkimg {

namespace {

std::string WindowsErrorText(DWORD code) { return SystemError(ErrnoOfWindowsError(code)); }

int IsNotFound(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The file a symbolic link names, as "C:\folder\name" (or "\\server\..."),
// or the path itself when it is no link or names nothing.
std::string ResolveTarget(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    const HANDLE file =
        CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::vector<wchar_t> name(MAX_PATH);
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), DWORD(name.size()), 0);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, name.data(), DWORD(name.size()), 0);
    }
    CloseHandle(file);
    if (length == 0 || length >= name.size()) return path;
    std::string resolved = Utf8Name(name.data());
    if (resolved.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + resolved.substr(8);
    if (resolved.compare(0, 4, "\\\\?\\") == 0) return resolved.substr(4);
    return resolved;
}

// A link whose target is missing: writing through it would create a file
// wherever it points, and replacing it would lose the link.
int IsLinkToNothing(const std::string& path, DWORD* code) {
    const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return 0;
    }
    FileIdentity target;
    if (IdentifyFile(path, &target)) return 0;
    *code = GetLastError();
    return 1;
}

// A stream over a copy of the descriptor, so that the file stays open to
// be named after the stream is closed. Null, with errno set, on failure.
FILE* StreamOnCopy(int fd) {
    const int copy = _dup(fd);
    FILE* stream = copy >= 0 ? _fdopen(copy, "wb") : nullptr;
    if (stream == nullptr && copy >= 0) {
        const int failure = errno;
        _close(copy);
        errno = failure;
    }
    return stream;
}

// The stream flushed and closed, and the file, on the disk, under the
// target's name (NameTempFile syncs it first). 0, or an errno value.
int CloseAndName(PendingOutput* output) {
    FILE* stream = output->stream;
    output->stream = nullptr;
    const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    int failure = written ? 0 : errno != 0 ? errno : EIO;
    if (std::fclose(stream) != 0 && failure == 0) failure = errno;
    return failure != 0 ? failure : NameTempFile(&output->temp, output->targetPath);
}

}  // namespace

int CheckOutputTarget(const std::string& output, const std::string& input, std::string* error) {
    if (output.empty()) {
        *error = "the output name is empty";
        return ExitUsage;
    }
    if (IsStdioName(output)) return ExitOk;
    DWORD code = 0;
    if (IsLinkToNothing(output, &code)) {
        *error = IsNotFound(code)
                     ? "is a symbolic link to a missing file; refusing to write through it"
                     : "is a symbolic link that cannot be followed: " + WindowsErrorText(code);
        return ExitFailed;
    }
    int lookup = 0;
    const PathKind kind = KindOfPath(output, &lookup);
    FileIdentity outputFile;
    FileIdentity inputFile;
    if (kind != PathMissing && IdentifyFile(output, &outputFile) && IdentifyFile(input, &inputFile) &&
        SameFile(outputFile, inputFile)) {
        *error = "is the input file; refusing to overwrite it";
        return ExitUsage;
    }
    if (kind == PathFolder) {
        *error = "is a folder, not a file";
        return ExitFailed;
    }
    const std::string target = ResolveTarget(output);
    const std::string folder = FolderOfPath(target);
    const PathKind folderKind = KindOfPath(folder, &lookup);
    if (folderKind == PathMissing) {
        *error = "cannot write in " + folder + ": " + SystemError(lookup);
        return ExitFailed;
    }
    if (folderKind != PathFolder) {
        *error = "cannot write in " + folder + ": not a folder";
        return ExitFailed;
    }
    // Whether the folder takes a new file is known only by making one.
    TempFile probe;
    if (!CreateTempFile(folder, 0, &probe, error)) return ExitFailed;
    RemoveTempFile(&probe);
    return ExitOk;
}

// Windows files have no mode: a new one takes its folder's permissions.
unsigned NewFileMode() { return 0666; }

int BeginOutput(const std::string& path, unsigned newFileMode, PendingOutput* output,
                std::string* error) {
    output->targetPath = ResolveTarget(path);
    output->temp = {-1, "", ""};
    output->stream = nullptr;
    output->signalSlot = -1;
    DWORD code = 0;
    if (IsLinkToNothing(output->targetPath, &code)) {
        *error = "is a symbolic link to a missing file; refusing to write through it";
        return 0;
    }
    if (!CreateTempFile(FolderOfPath(output->targetPath), newFileMode, &output->temp, error)) {
        return 0;
    }
    output->stream = StreamOnCopy(output->temp.fd);
    if (output->stream != nullptr) return 1;
    *error = "cannot prepare a file in " + output->temp.folder + ": " + SystemError(errno);
    DiscardOutput(output);
    return 0;
}

int CommitOutput(PendingOutput* output, std::string* error) {
    const int failure = CloseAndName(output);
    if (failure == 0) return 1;
    *error = "write failed: " + SystemError(failure);
    DiscardOutput(output);
    return 0;
}

void DiscardOutput(PendingOutput* output) {
    if (output->stream != nullptr) {
        std::fclose(output->stream);
        output->stream = nullptr;
    }
    RemoveTempFile(&output->temp);
}

void RemoveStaleTemporaries(const std::string& output) {
    if (!IsStdioName(output)) RemoveStaleTempFiles(FolderOfPath(output));
}

}  // namespace zelkimg
