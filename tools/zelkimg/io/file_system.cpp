/*
 * Answers path questions through POSIX calls, handing back errno values or plain success flags and
 * keeping no state between calls.
 */
#include "io/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/input_stream.h"

namespace zelkimg {

int IdentifyFile(const std::string& path, FileIdentity* identity) {
    struct stat info;
    const int known = IsStdioName(path) ? fstat(STDIN_FILENO, &info) : stat(path.c_str(), &info);
    if (known != 0) return 0;
    *identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return 1;
}

// Inode numbers are unique only within one device, so both fields must match.
int SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.file == b.file;
}

PathKind KindOfPath(const std::string& path, int* error) {
    struct stat info;
    // stat follows links: a link to a folder counts as a folder, and a dangling one as missing.
    if (stat(path.c_str(), &info) != 0) {
        *error = errno;
        return PathMissing;
    }
    return S_ISDIR(info.st_mode) ? PathFolder : PathOther;
}

int MakeFolder(const std::string& path, int* error) {
    if (mkdir(path.c_str(), 0777) == 0) return 1;
    *error = errno;
    return 0;
}

int ListFolder(const std::string& folder, std::vector<std::string>* names) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return 0;
    while (dirent* entry = readdir(listing)) {
        // Copied at once, because the next readdir may overwrite the entry. Names are appended in
        // directory order, unsorted.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    closedir(listing);
    return 1;
}

FILE* OpenFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

}  // namespace zelkimg
