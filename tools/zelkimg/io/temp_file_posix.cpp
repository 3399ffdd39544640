#include "io/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "core/report.h"
#include "io/temp_name.h"

namespace zelkimg {

namespace {

std::string OwnNamePrefix(const std::string& folder) { return TempNamePrefix(folder, getpid()); }

// Without a privilege, an unnamed file can be linked only through /proc.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int LinkAs(int fd, const std::string& name) {
    return linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

// -1 where the filesystem (or the system) cannot make unnamed files, or
// /proc is not there to link one.
int OpenUnnamed(const std::string& folder, unsigned mode) {
#ifdef O_TMPFILE
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (access(ProcPath(fd).c_str(), F_OK) == 0) return fd;
    close(fd);
#else
    (void)folder;
    (void)mode;
#endif
    return -1;
}

// Links the unnamed file under a fresh short name of this process.
int LinkUnderOwnName(TempFile* temp) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[kTempSuffixLength + 1];
        std::snprintf(suffix, sizeof suffix, "%06x", unsigned(random() & 0xffffff));
        const std::string name = OwnNamePrefix(temp->folder) + suffix;
        if (LinkAs(temp->fd, name) == 0) {
            temp->path = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// The process that made a file named .zelkimg-PID-XXXXXX, or 0 for any
// other name.
pid_t OwnerOf(const char* name) {
    const long long pid = OwnerOfTempName(name);
    return pid > 0 && pid == pid_t(pid) ? pid_t(pid) : 0;
}

}  // namespace

int CreateTempFile(const std::string& folder, unsigned mode, TempFile* temp, std::string* error) {
    temp->folder = folder;
    temp->path.clear();
    temp->fd = OpenUnnamed(folder, mode);
    if (temp->fd >= 0) return 1;
    std::string name = OwnNamePrefix(folder) + "XXXXXX";
    temp->fd = mkostemp(&name[0], O_CLOEXEC);
    if (temp->fd < 0) {
        *error = "cannot create a file in " + folder + ": " + SystemError(errno);
        return 0;
    }
    temp->path = name;
    return 1;
}

int NameTempFile(TempFile* temp, const std::string& target) {
    int failure = 0;
    if (temp->path.empty()) {
        // While nothing has the target's name, the link alone puts the
        // file in place; else it takes a name of its own for the rename.
        if (LinkAs(temp->fd, target) == 0) {
            RemoveTempFile(temp);
            return 0;
        }
        failure = errno == EEXIST ? LinkUnderOwnName(temp) : errno;
    }
    if (failure == 0 && std::rename(temp->path.c_str(), target.c_str()) != 0) failure = errno;
    if (failure == 0) {
        temp->path.clear();
        RemoveTempFile(temp);
    }
    return failure;
}

void RemoveTempFile(TempFile* temp) {
    if (temp->fd >= 0) close(temp->fd);
    temp->fd = -1;
    if (!temp->path.empty()) unlink(temp->path.c_str());
    temp->path.clear();
}

void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
        const pid_t owner = OwnerOf(entry->d_name);
        // A process that exists, even one this user may not signal, is alive.
        if (owner == 0 || owner == self || kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

}  // namespace zelkimg
