/* The MSVC-ABI host's calls made against the Linux build of the library:
 * prints the lines the host's output must match. */
#include <stdio.h>

#include "cases.h"

typedef int32_t (*ResizeFn)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t,
                            int32_t, int32_t);
typedef int32_t (*ConvertFn)(const uint8_t* const*, const int32_t*, uint8_t*, int32_t, int32_t,
                             int32_t);
typedef int32_t (*VersionFn)(void);

static int32_t Invoke(int ordinal, const uintptr_t* a, int count) {
    static const ResizeFn resize[2] = {ResizeRGB24Nearest, ResizeRGB24Linear};
    static const ConvertFn convert[2] = {ConvertYUV420ToBGR, ConvertYUV420ToRGB};
    static const VersionFn version[3] = {GetMajorVersion, GetMinorVersion, GetBugfixVersion};
    (void)count;
    if (ordinal <= 2)
        return resize[ordinal - 1]((const uint8_t*)a[0], (int32_t)a[1], (int32_t)a[2],
                                   (int32_t)a[3], (uint8_t*)a[4], (int32_t)a[5], (int32_t)a[6],
                                   (int32_t)a[7]);
    if (ordinal <= 4)
        return convert[ordinal - 3]((const uint8_t* const*)a[0], (const int32_t*)a[1],
                                    (uint8_t*)a[2], (int32_t)a[3], (int32_t)a[4],
                                    (int32_t)a[5]);
    return version[ordinal - 5]();
}

static void Write(const char* text, int length) { fwrite(text, 1, (size_t)length, stdout); }

int main(void) {
    ZelkRunCases(Invoke, Write);
    return fflush(stdout) == 0 ? 0 : 1;
}
