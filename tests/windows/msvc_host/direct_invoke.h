/* Calls export `ordinal` (1-7) with the argument words of a case, through the
 * import library as a host compiled against the header does. The tables
 * are built on each call: a dllimport function's address is not a constant
 * in C. */
#ifndef ZELK_MSVC_HOST_DIRECT_INVOKE_H
#define ZELK_MSVC_HOST_DIRECT_INVOKE_H

#include <stdint.h>

#include <ZelkImageUtils.h>

typedef int32_t (ZELK_CALL *ResizeFn)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*,
                                      int32_t, int32_t, int32_t);
typedef int32_t (ZELK_CALL *ConvertFn)(const uint8_t* const*, const int32_t*, uint8_t*, int32_t,
                                       int32_t, int32_t);
typedef int32_t (ZELK_CALL *VersionFn)(void);

static int32_t ZelkInvokeDirect(int ordinal, const uintptr_t* a, int count) {
    const ResizeFn resize[2] = {ResizeRGB24Nearest, ResizeRGB24Linear};
    const ConvertFn convert[2] = {ConvertYUV420ToBGR, ConvertYUV420ToRGB};
    const VersionFn version[3] = {GetMajorVersion, GetMinorVersion, GetBugfixVersion};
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

#endif /* ZELK_MSVC_HOST_DIRECT_INVOKE_H */
