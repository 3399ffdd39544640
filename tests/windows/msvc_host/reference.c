/* The MSVC-ABI host's calls made against the Linux build of the library:
 * prints the lines the host's output must match. */
#include <stdio.h>

#include "cases.h"
#include "direct_invoke.h"

static void Write(const char* text, int length) { fwrite(text, 1, (size_t)length, stdout); }

int main(void) {
    ZelkRunCases(ZelkInvokeDirect, Write);
    return fflush(stdout) == 0 ? 0 : 1;
}
