// Windows speaks UTF-16 and its own error codes; the tool keeps names in
// UTF-8 and reports errno values, as on Linux.
#pragma once

#include <windows.h>

#include <string>

namespace zelkimg {

std::wstring WideName(const std::string& utf8);
std::string Utf8Name(const wchar_t* wide);
// The errno value whose text says what the Windows error code does (EIO
// for codes with no counterpart).
int ErrnoOfWindowsError(DWORD code);

}  // namespace zelkimg
