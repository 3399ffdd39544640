// Output files appear whole or not at all. The data goes to a temporary
// file in the target's folder (io/temp_file.h), which takes the target's
// name only once everything is written and synced; a failure, an
// interrupt or a kill leaves any existing target as it was, and no
// temporary file behind.
#pragma once

#include <cstdio>
#include <string>

#include "io/temp_file.h"

namespace zelkimg {

struct PendingOutput {
    std::string targetPath;  // symbolic links resolved, so the link stays
    TempFile temp;
    FILE* stream;
    int signalSlot;  // where the interrupt handler finds a named temp, or -1
};

// Before any work: refuses an output that is the input file itself (same
// device and inode, however it is spelled) with ExitUsage, and an output
// that cannot be a file, or whose folder is missing or not writable, with
// ExitFailed. A symbolic link to a missing file is refused too (ExitFailed):
// it is neither written through nor replaced. Output "-" (standard output)
// is always fine; input "-" is compared as what standard input reads.
// Returns ExitOk when the output can be written.
int CheckOutputTarget(const std::string& output, const std::string& input, std::string* error);

// The permissions of a new output: 0666 less the umask. The umask can only
// be read by setting it, for every thread at once, so this runs once, while
// the process has a single thread, and the value is passed down.
unsigned NewFileMode();

// newFileMode: what a new file gets (an existing target keeps its own).
int BeginOutput(const std::string& path, unsigned newFileMode, PendingOutput* output,
                std::string* error);
// Flushes, syncs and renames into place; on failure discards.
int CommitOutput(PendingOutput* output, std::string* error);
void DiscardOutput(PendingOutput* output);

// Removes what killed runs left in the folder output goes to; once a run,
// before its outputs are written.
void RemoveStaleTemporaries(const std::string& output);

}  // namespace zelkimg
