#include "io/atomic_output.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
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

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && FileNameStart(folder) == folder.size()) return folder + name;
    return folder + "/" + name;
}

// A new file beside the target, named as on Linux: "." + the target's name +
// ".zelkimg-" + six letters no other file there has. GENERIC_WRITE and
// DELETE access; `flags` adds to the attributes. On failure *code says why.
HANDLE CreateTempBeside(const std::string& target, DWORD flags, std::string* path, DWORD* code) {
    static std::atomic<uint32_t> counter{0};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string prefix =
        JoinPath(FolderOfPath(target), "." + FileNameOf(target) + ".zelkimg-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        uint64_t seed = (uint64_t(GetCurrentProcessId()) << 32 | counter++) * 0x9E3779B97F4A7C15u ^
                        uint64_t(now.QuadPart);
        *path = prefix;
        for (int i = 0; i < 6; ++i, seed /= 62) path->push_back(kLetters[seed % 62]);
        const HANDLE file = CreateFileW(WideName(*path).c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        *code = GetLastError();
        if (*code != ERROR_FILE_EXISTS && *code != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// While the disposition is set, the system removes the file as its handle
// closes, however the process ends: no handler has to clean up after an
// interrupt or a crash.
int SetDeleteOnClose(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// The stream over a new temporary file, which the system removes as the
// stream closes unless KeepTemp says otherwise first. An errno value, or 0.
int OpenRemovedStream(HANDLE file, FILE** stream) {
    if (!SetDeleteOnClose(file, true)) {
        const int failure = ErrnoOfWindowsError(GetLastError());
        CloseHandle(file);
        return failure;
    }
    // From here on, closing the descriptor or the stream closes the handle.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(file);
        return EMFILE;
    }
    *stream = _fdopen(descriptor, "wb");
    if (*stream != nullptr) return 0;
    const int failure = errno;
    _close(descriptor);
    return failure;
}

// The data on the disk, and the file kept as its stream closes. An errno
// value, or 0.
int KeepTemp(FILE* stream) {
    if (std::fflush(stream) != 0 || std::ferror(stream)) return errno != 0 ? errno : EIO;
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!FlushFileBuffers(file) || !SetDeleteOnClose(file, false)) {
        return ErrnoOfWindowsError(GetLastError());
    }
    return 0;
}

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

// An existing target keeps its attributes and permissions (ReplaceFileW);
// a new one gets its folder's.
int MoveIntoPlace(const std::string& temp, const std::string& target, DWORD* code) {
    const std::wstring from = WideName(temp);
    const std::wstring to = WideName(target);
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
        return 1;
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return 1;
    }
    *code = GetLastError();
    return 0;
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
    std::string probe;
    const HANDLE file = CreateTempBeside(target, FILE_FLAG_DELETE_ON_CLOSE, &probe, &code);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot write in " + folder + ": " + WindowsErrorText(code);
        return ExitFailed;
    }
    CloseHandle(file);
    return ExitOk;
}

int BeginOutput(const std::string& path, PendingOutput* output, std::string* error) {
    output->targetPath = ResolveTarget(path);
    output->tempPath.clear();
    output->stream = nullptr;
    output->signalSlot = -1;
    DWORD code = 0;
    if (IsLinkToNothing(output->targetPath, &code)) {
        *error = "is a symbolic link to a missing file; refusing to write through it";
        return 0;
    }
    std::string name;
    const HANDLE file = CreateTempBeside(output->targetPath, 0, &name, &code);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot create a file in " + FolderOfPath(output->targetPath) + ": " +
                 WindowsErrorText(code);
        return 0;
    }
    output->tempPath = name;
    const int failure = OpenRemovedStream(file, &output->stream);
    if (failure != 0) {
        *error = "cannot prepare " + name + ": " + SystemError(failure);
        DiscardOutput(output);
    }
    return failure == 0 ? 1 : 0;
}

int CommitOutput(PendingOutput* output, std::string* error) {
    FILE* stream = output->stream;
    output->stream = nullptr;
    int failure = KeepTemp(stream);
    if (std::fclose(stream) != 0 && failure == 0) failure = errno;
    DWORD code = 0;
    if (failure == 0 && !MoveIntoPlace(output->tempPath, output->targetPath, &code)) {
        failure = ErrnoOfWindowsError(code);
    }
    if (failure != 0) {
        *error = "write failed: " + SystemError(failure);
        DiscardOutput(output);
        return 0;
    }
    return 1;
}

void DiscardOutput(PendingOutput* output) {
    if (output->stream != nullptr) {
        std::fclose(output->stream);
        output->stream = nullptr;
    }
    if (!output->tempPath.empty()) DeleteFileW(WideName(output->tempPath).c_str());
    output->tempPath.clear();
}

}  // namespace zelkimg
