/*
 * A Windows host of ZelkImageUtils. It links the DLL through its import
 * library (find_package gives ZelkImageUtils.lib to MSVC-ABI toolchains and
 * libZelkImageUtils.dll.a to mingw-w64) and enlarges a small image with it,
 * then loads the DLL at run time, finds every export both by name and by
 * ordinal, and enlarges the image again through the pointer of ordinal 1.
 *
 * Build it with CMakeLists.txt beside it; ZelkImageUtils.dll is copied next
 * to the program.
 */
#include <stdint.h>

#include <ZelkImageUtils.h>

/* The few kernel32 functions used here, declared so that the host builds
 * with nothing but a compiler and the package; a host with the Windows SDK
 * includes <windows.h> instead. */
typedef void(__stdcall* ProcAddress)(void);
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) ProcAddress __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);

typedef int32_t(ZELK_CALL* ResizeFn)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*,
                                     int32_t, int32_t, int32_t);
typedef int32_t(ZELK_CALL* VersionFn)(void);

static void Print(const char* text) {
    unsigned long length = 0;
    unsigned long written = 0;
    while (text[length]) ++length;
    WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

static void PrintNumber(int32_t value) {
    char digits[12];
    int at = (int)sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > 0);
    Print(&digits[at]);
}

/* 4x3 pixels to 8x6 by nearest neighbour: each destination pixel must be
 * the source pixel (x/2, y/2). */
static int EnlargeTwice(ResizeFn resize) {
    uint8_t src[3][4 * 3];
    uint8_t dst[6][8 * 3];
    int x, y, c;
    for (y = 0; y < 3; ++y)
        for (x = 0; x < 4 * 3; ++x) src[y][x] = (uint8_t)(y * 40 + x * 3 + 1);
    if (!resize(&src[0][0], 4 * 3, 4, 3, &dst[0][0], 8 * 3, 8, 6)) return 0;
    for (y = 0; y < 6; ++y)
        for (x = 0; x < 8; ++x)
            for (c = 0; c < 3; ++c)
                if (dst[y][x * 3 + c] != src[y / 2][(x / 2) * 3 + c]) return 0;
    return 1;
}

int main(void) {
    static const char* const kNames[8] = {"",
                                          "ResizeRGB24Nearest",
                                          "ResizeRGB24Linear",
                                          "ConvertYUV420ToBGR",
                                          "ConvertYUV420ToRGB",
                                          "GetMajorVersion",
                                          "GetMinorVersion",
                                          "GetBugfixVersion"};
    int failures = 0;
    int ordinal;
    void* dll;

    Print("ZelkImageUtils ");
    PrintNumber(GetMajorVersion());
    Print(".");
    PrintNumber(GetMinorVersion());
    Print(".");
    PrintNumber(GetBugfixVersion());
    Print("\n");
    if (EnlargeTwice(ResizeRGB24Nearest)) {
        Print("import library: nearest 4x3 -> 8x6 ok\n");
    } else {
        Print("import library: nearest 4x3 -> 8x6 FAILED\n");
        ++failures;
    }

    dll = LoadLibraryA("ZelkImageUtils.dll");
    if (!dll) {
        Print("LoadLibraryA(\"ZelkImageUtils.dll\") FAILED\n");
        return 1;
    }
    for (ordinal = 1; ordinal <= 7; ++ordinal) {
        /* An ordinal is passed in place of the name, as MAKEINTRESOURCEA does. */
        ProcAddress byName = GetProcAddress(dll, kNames[ordinal]);
        ProcAddress byOrdinal = GetProcAddress(dll, (const char*)(uintptr_t)ordinal);
        if (!byName || byName != byOrdinal) {
            Print("FAILED: ");
            Print(kNames[ordinal]);
            Print(" by name and by ordinal differ\n");
            ++failures;
        }
    }
    if (failures == 0) Print("LoadLibraryA: the 7 exports by name and by ordinal ok\n");
    if (((VersionFn)GetProcAddress(dll, (const char*)5))() != 1 ||
        !EnlargeTwice((ResizeFn)GetProcAddress(dll, (const char*)1))) {
        Print("calls through GetProcAddress FAILED\n");
        ++failures;
    }
    FreeLibrary(dll);
    return failures == 0 ? 0 : 1;
}
