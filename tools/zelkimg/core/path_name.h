// The parts of a path named on the command line, split at the platform's
// separators (kPathSeparators): '/' on Linux; '/', '\' and the colon after a
// drive letter on Windows.
#pragma once

#include <cstddef>
#include <string>

namespace zelkimg {

extern const char kPathSeparators[];

// Where the file name starts: after the last separator, or 0.
size_t FileNameStart(const std::string& path);
// The file name, without its folder.
std::string FileNameOf(const std::string& path);
// The folder the file is in: "." for a bare name; a root ("/", "C:\", "C:")
// keeps its separator, any other folder loses the one before the name.
std::string FolderOfPath(const std::string& path);

}  // namespace zelkimg
