#include "io/temp_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "core/report.h"
#include "io/file_system.h"
#include "io/temp_name.h"
#include "io/wide_names_windows.h"

namespace zelkimg {

namespace {

// While the disposition is set, the system removes the file as its last
// handle closes, however the process ends: until it is named, a killed
// run leaves nothing.
int SetDeleteOnClose(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A new file of this process's name form: GENERIC_WRITE and DELETE access,
// *code set on failure.
HANDLE CreateOwnFile(const std::string& folder, std::string* path, DWORD* code) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kTempSuffixLength + 1];
        std::snprintf(suffix, sizeof suffix, "%06x", unsigned(random() & 0xffffff));
        *path = TempNamePrefix(folder, GetCurrentProcessId()) + suffix;
        const HANDLE file = CreateFileW(WideName(*path).c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        *code = GetLastError();
        if (*code != ERROR_FILE_EXISTS && *code != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// An existing target keeps its attributes and permissions (ReplaceFileW);
// a new one gets its folder's.
int MoveIntoPlace(const std::string& temp, const std::string& target) {
    const std::wstring from = WideName(temp);
    const std::wstring to = WideName(target);
    if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
        return 0;
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return 0;
    }
    return ErrnoOfWindowsError(GetLastError());
}

int IsRunning(DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process != nullptr) {
        CloseHandle(process);
        return 1;
    }
    // A process that exists, even one this user may not open, is alive.
    return GetLastError() != ERROR_INVALID_PARAMETER;
}

}  // namespace

// Windows files have no mode: a new one takes its folder's permissions.
int CreateTempFile(const std::string& folder, unsigned, TempFile* temp, std::string* error) {
    temp->folder = folder;
    temp->fd = -1;
    DWORD code = 0;
    const HANDLE file = CreateOwnFile(folder, &temp->path, &code);
    if (file == INVALID_HANDLE_VALUE) {
        temp->path.clear();
        *error = "cannot create a file in " + folder + ": " + SystemError(ErrnoOfWindowsError(code));
        return 0;
    }
    int failure = SetDeleteOnClose(file, true) ? 0 : ErrnoOfWindowsError(GetLastError());
    if (failure == 0) {
        temp->fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
        if (temp->fd < 0) failure = EMFILE;
    }
    if (failure != 0) {
        CloseHandle(file);
        RemoveTempFile(temp);
        *error = "cannot create a file in " + folder + ": " + SystemError(failure);
        return 0;
    }
    return 1;
}

int NameTempFile(TempFile* temp, const std::string& target) {
    // On the disk, and kept from here on: a kill before the rename leaves
    // the file to the next run's RemoveStaleTempFiles.
    const HANDLE file = HandleOf(temp->fd);
    int failure = FlushFileBuffers(file) && SetDeleteOnClose(file, false)
                      ? 0
                      : ErrnoOfWindowsError(GetLastError());
    if (_close(temp->fd) != 0 && failure == 0) failure = errno;
    temp->fd = -1;
    if (failure == 0) failure = MoveIntoPlace(temp->path, target);
    if (failure == 0) temp->path.clear();
    return failure;
}

void RemoveTempFile(TempFile* temp) {
    if (temp->fd >= 0) _close(temp->fd);
    temp->fd = -1;
    if (!temp->path.empty()) DeleteFileW(WideName(temp->path).c_str());
    temp->path.clear();
}

void RemoveStaleTempFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (!ListFolder(folder, &names)) return;
    const long long self = GetCurrentProcessId();
    for (const std::string& name : names) {
        const long long owner = OwnerOfTempName(name.c_str());
        if (owner <= 0 || owner == self || owner != DWORD(owner) || IsRunning(DWORD(owner))) continue;
        const std::wstring path = WideName(folder + "/" + name);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
            DeleteFileW(path.c_str());
        }
    }
}

}  // namespace zelkimg
