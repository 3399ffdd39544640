#include "commands/process_setup.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/wide_names_windows.h"

namespace zelkimg {

namespace {

UINT consolePageBefore = 0;

void RestoreConsolePage() { SetConsoleOutputCP(consolePageBefore); }

}  // namespace

void PrepareProcess(int* argc, char*** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Messages are UTF-8, as names are; a console shows them as such while
    // the tool runs, and gets its own code page back at the end.
    consolePageBefore = GetConsoleOutputCP();
    if (consolePageBefore != 0 && consolePageBefore != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(RestoreConsolePage);
    }
    // The C library's arguments are in the ANSI code page, which cannot
    // hold every name; the system's UTF-16 ones can. They live as long as
    // the process.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Name(wide[i]));
    LocalFree(wide);
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    *argc = count;
    *argv = pointers.data();
}

}  // namespace zelkimg
