// What the tool asks of the file system besides reading and writing its
// streams, by UTF-8 names on every platform. Failures give an errno value,
// so messages read the same everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zelkimg {

// Which file a name stands for, however it is spelled: the device and inode
// on Linux, the volume and file index on Windows.
struct FileIdentity {
    uint64_t volume;
    uint64_t file;
};

// The file behind a name, or behind standard input for "-". Returns 0 when
// there is none (missing, a pipe, or not to be asked).
int IdentifyFile(const std::string& path, FileIdentity* identity);
int SameFile(const FileIdentity& a, const FileIdentity& b);

enum PathKind {
    PathMissing,
    PathFolder,
    PathOther,  // a file, device, or anything that is not a folder
};
// PathMissing also when the name cannot be looked up; *error says why.
PathKind KindOfPath(const std::string& path, int* error);
// Returns 1, or 0 with *error set.
int MakeFolder(const std::string& path, int* error);
// The names in a folder, without "." and "..". Returns 0 when it cannot be read.
int ListFolder(const std::string& folder, std::vector<std::string>* names);

// fopen(path, "rb"); null with errno set. Where a folder cannot be opened
// (Windows), that fails with EISDIR, the error reading one gives on Linux.
FILE* OpenFileForReading(const std::string& path);

}  // namespace zelkimg
