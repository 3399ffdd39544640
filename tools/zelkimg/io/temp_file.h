// The file an output is written to before it takes its name, in the
// target's folder so that naming it is a rename within one filesystem.
// Where the filesystem allows it the file has no name at all (O_TMPFILE)
// until it is linked into place, so a process killed on the way leaves
// nothing; elsewhere it takes a short name of its own process,
// .zelkimg-PID-XXXXXX, which fits any folder's name limit whatever the
// target's length, and which a later run removes once PID is gone.
#pragma once

#include <string>

namespace zelkimg {

struct TempFile {
    int fd;  // open until the file is named
    std::string folder;
    std::string path;  // empty while the file has no name
};

// Creates the file in folder (mode as open() takes it, before the umask).
// Returns 1, or 0 with *error set.
int CreateTempFile(const std::string& folder, unsigned mode, TempFile* temp, std::string* error);

// Gives the written file the name target, in the same folder, replacing
// any file of that name in one step; closes temp->fd. Returns 0 or the
// errno of the failure (the file then stays for RemoveTempFile).
int NameTempFile(TempFile* temp, const std::string& target);

// Closes the file if it is still open and removes its name, if it has one.
void RemoveTempFile(TempFile* temp);

// Removes the named temporary files in folder whose process is no longer
// running (a run that was killed); those of live processes stay.
void RemoveStaleTempFiles(const std::string& folder);

}  // namespace zelkimg
