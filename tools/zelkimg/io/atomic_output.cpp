#include "io/atomic_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/report.h"
#include "io/input_stream.h"

namespace zelkimg {

namespace {

// The temporary files an interrupt must remove, one slot per file being
// written (several at once when frames or files are written in parallel).
// A slot is 0 free, 1 being filled, 2 armed; the handler reads armed ones.
constexpr int kTempSlots = 512;
char tempForSignal[kTempSlots][PATH_MAX];
std::atomic<int> tempState[kTempSlots];
std::once_flag handlersInstalled;

void RemoveTempAndDie(int signalNumber) {
    for (int i = 0; i < kTempSlots; ++i) {
        if (tempState[i].load() == 2) unlink(tempForSignal[i]);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void InstallHandlers() {
    std::call_once(handlersInstalled, [] {
        // SIGPIPE is ignored for the whole process (main), so a closed pipe
        // is an ordinary write error.
        const int signals[] = {SIGINT, SIGTERM, SIGHUP};
        for (int signalNumber : signals) signal(signalNumber, RemoveTempAndDie);
        // Past a file size limit, writes then fail with EFBIG and take the
        // ordinary error path instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
    });
}

// Returns the slot, or -1 when the path is too long or every slot is taken
// (the file is then simply not removed on an interrupt).
int ArmTemp(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        int expected = 0;
        if (!tempState[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(tempForSignal[i], path.c_str(), path.size() + 1);
        tempState[i].store(2);
        return i;
    }
    return -1;
}

void DisarmTemp(PendingOutput* output) {
    if (output->signalSlot >= 0) tempState[output->signalSlot].store(0);
    output->signalSlot = -1;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes through a symbolic link to the file it names.
std::string ResolveTarget(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// An existing target keeps its permissions.
mode_t ModeFor(const std::string& target, unsigned newFileMode) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0) return info.st_mode & 0777;
    return newFileMode & 0777;
}

}  // namespace

int CheckOutputTarget(const std::string& output, const std::string& input, std::string* error) {
    if (output.empty()) {
        *error = "the output name is empty";
        return ExitUsage;
    }
    if (IsStdioName(output)) return ExitOk;
    struct stat outInfo;
    struct stat linkInfo;
    const int outKnown = stat(output.c_str(), &outInfo) == 0;
    const int statError = errno;
    if (!outKnown && lstat(output.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        // Writing through a link to nothing would create a file wherever it
        // points, which is how links planted in shared folders redirect
        // writes; replacing it would lose the link. Neither is done.
        *error = statError == ENOENT
                     ? "is a symbolic link to a missing file; refusing to write through it"
                     : "is a symbolic link that cannot be followed: " + SystemError(statError);
        return ExitFailed;
    }
    if (outKnown) {
        struct stat inInfo;
        const int inputKnown = IsStdioName(input) ? fstat(STDIN_FILENO, &inInfo)
                                                  : stat(input.c_str(), &inInfo);
        if (inputKnown == 0 && inInfo.st_dev == outInfo.st_dev &&
            inInfo.st_ino == outInfo.st_ino) {
            *error = "is the input file; refusing to overwrite it";
            return ExitUsage;
        }
        if (S_ISDIR(outInfo.st_mode)) {
            *error = "is a folder, not a file";
            return ExitFailed;
        }
        if (!S_ISREG(outInfo.st_mode)) {
            *error = "exists and is not a regular file";
            return ExitFailed;
        }
    }
    const std::string folder = FolderOf(ResolveTarget(output));
    struct stat folderInfo;
    if (stat(folder.c_str(), &folderInfo) != 0) {
        *error = "cannot write in " + folder + ": " + SystemError(errno);
        return ExitFailed;
    }
    if (!S_ISDIR(folderInfo.st_mode)) {
        *error = "cannot write in " + folder + ": not a folder";
        return ExitFailed;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *error = "cannot write in " + folder + ": " + SystemError(errno);
        return ExitFailed;
    }
    return ExitOk;
}

unsigned NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int BeginOutput(const std::string& path, unsigned newFileMode, PendingOutput* output,
                std::string* error) {
    InstallHandlers();
    output->targetPath = ResolveTarget(path);
    output->temp = {-1, "", ""};
    output->stream = nullptr;
    output->signalSlot = -1;
    struct stat info;
    if (lstat(output->targetPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        *error = "is a symbolic link to a missing file; refusing to write through it";
        return 0;
    }
    const mode_t mode = ModeFor(output->targetPath, newFileMode);
    if (!CreateTempFile(FolderOf(output->targetPath), mode, &output->temp, error)) return 0;
    if (!output->temp.path.empty()) output->signalSlot = ArmTemp(output->temp.path);
    // The stream writes through a copy of the descriptor, so that the file
    // stays open to be named after the stream is closed.
    const int streamFd = fchmod(output->temp.fd, mode) == 0 ? dup(output->temp.fd) : -1;
    if (streamFd < 0 || (output->stream = fdopen(streamFd, "wb")) == nullptr) {
        *error = "cannot prepare a file in " + output->temp.folder + ": " + SystemError(errno);
        if (streamFd >= 0) close(streamFd);
        DiscardOutput(output);
        return 0;
    }
    return 1;
}

int CommitOutput(PendingOutput* output, std::string* error) {
    FILE* stream = output->stream;
    output->stream = nullptr;
    int failure = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream)) failure = errno != 0 ? errno : EIO;
    if (failure == 0 && fsync(fileno(stream)) != 0 && errno != EINVAL) failure = errno;
    if (std::fclose(stream) != 0 && failure == 0) failure = errno;
    if (failure == 0) failure = NameTempFile(&output->temp, output->targetPath);
    if (failure != 0) {
        *error = "write failed: " + SystemError(failure);
        DiscardOutput(output);
        return 0;
    }
    DisarmTemp(output);
    return 1;
}

void DiscardOutput(PendingOutput* output) {
    if (output->stream != nullptr) {
        std::fclose(output->stream);
        output->stream = nullptr;
    }
    RemoveTempFile(&output->temp);
    DisarmTemp(output);
}

void RemoveStaleTemporaries(const std::string& output) {
    if (!IsStdioName(output)) RemoveStaleTempFiles(FolderOf(output));
}

}  // namespace zelkimg
