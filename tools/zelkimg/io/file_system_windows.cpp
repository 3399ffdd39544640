#include "io/file_system.h"

#include <cerrno>

#include "io/input_stream.h"
#include "io/wide_names_windows.h"

namespace zelkimg {

namespace {

// Stands for a volume the system could not name.
constexpr uint64_t kUnknownVolume = ~uint64_t{0};

int IdentifyHandle(HANDLE handle, FileIdentity* identity) {
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
        *identity = {info.dwVolumeSerialNumber,
                     (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
        return 1;
    }
    // Some handles, such as a redirected standard input under Wine, tell
    // their file's index but not its volume.
    FILE_ID_INFO id;
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return 0;
    uint64_t file = 0;
    for (int i = 7; i >= 0; --i) file = file << 8 | id.FileId.Identifier[i];
    *identity = {id.VolumeSerialNumber != 0 ? id.VolumeSerialNumber : kUnknownVolume, file};
    return 1;
}

}  // namespace

int IdentifyFile(const std::string& path, FileIdentity* identity) {
    if (IsStdioName(path)) return IdentifyHandle(GetStdHandle(STD_INPUT_HANDLE), identity);
    // No access asked for: the file's information only, even of a file
    // another program holds open. Folders open with backup semantics.
    const HANDLE handle = CreateFileW(WideName(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const int known = IdentifyHandle(handle, identity);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known;
}

// An unknown volume may be any: a refusal the files did not call for is the
// safe side.
int SameFile(const FileIdentity& a, const FileIdentity& b) {
    const bool volumes = a.volume == b.volume || a.volume == kUnknownVolume || b.volume == kUnknownVolume;
    return volumes && a.file == b.file;
}

PathKind KindOfPath(const std::string& path, int* error) {
    const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = ErrnoOfWindowsError(GetLastError());
        return PathMissing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathFolder : PathOther;
}

int MakeFolder(const std::string& path, int* error) {
    if (CreateDirectoryW(WideName(path).c_str(), nullptr)) return 1;
    *error = ErrnoOfWindowsError(GetLastError());
    return 0;
}

int ListFolder(const std::string& folder, std::vector<std::string>* names) {
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileExW(WideName(folder + "\\*").c_str(), FindExInfoBasic,
                                            &entry, FindExSearchNameMatch, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = Utf8Name(entry.cFileName);
        if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return 1;
}

FILE* OpenFileForReading(const std::string& path) {
    const std::wstring name = WideName(path);
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (file == nullptr) {
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
    return file;
}

}  // namespace zelkimg
