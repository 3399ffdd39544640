/*
 * Converts names between UTF-8 and UTF-16 and maps Windows error codes to errno values. Both
 * conversions call the system twice, first to measure and then to fill a string of that size.
 */
#include "io/wide_names_windows.h"

#include <cerrno>

namespace zelkimg {

std::wstring WideName(const std::string& utf8) {
    // MultiByteToWideChar treats a zero length as an error, so an empty name is answered here.
    if (utf8.empty()) return std::wstring();
    // The explicit length leaves the terminator out of the count, so nothing has to be trimmed
    // afterwards, unlike in Utf8Name.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length);
    return wide;
}

std::string Utf8Name(const wchar_t* wide) {
    // With -1 the input is read up to its terminator, which is counted too: "ab" gives 3, an empty
    // name 1 and a failure 0.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], length, nullptr, nullptr);
    utf8.pop_back();  // the terminating null
    return utf8;
}

int ErrnoOfWindowsError(DWORD code) {
    struct Pair {
        DWORD code;
        int error;
    };
    // Several codes share one errno value, so the Windows code cannot be recovered from the
    // result.
    static const Pair kPairs[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_INVALID_DRIVE, ENOENT},
        {ERROR_BAD_NETPATH, ENOENT},
        {ERROR_BAD_NET_NAME, ENOENT},
        {ERROR_INVALID_NAME, ENOENT},
        {ERROR_BAD_PATHNAME, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EACCES},
        {ERROR_LOCK_VIOLATION, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_OUTOFMEMORY, ENOMEM},
        {ERROR_BROKEN_PIPE, EPIPE},
        {ERROR_NO_DATA, EPIPE},
        {ERROR_PIPE_NOT_CONNECTED, EPIPE},
        {ERROR_DIRECTORY, ENOTDIR},
        {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
        {ERROR_NOT_SAME_DEVICE, EXDEV},
        {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_INVALID_PARAMETER, EINVAL},
    };
    for (const Pair& pair : kPairs) {
        if (pair.code == code) return pair.error;
    }
    return EIO;
}

}  // namespace zelkimg
