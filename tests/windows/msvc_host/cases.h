/*
 * The calls the MSVC-ABI host makes, shared with the program that makes the
 * same calls against the Linux build: the same inputs, the same calls, the
 * same output text. One line per call: its name and arguments, the result,
 * and every byte of the destination buffer (image, row padding and the
 * sentinel margin after it) in hexadecimal. The two outputs must match
 * byte for byte.
 *
 * Plain C without the C library: the host has no runtime of its own.
 */
#ifndef ZELK_MSVC_HOST_CASES_H
#define ZELK_MSVC_HOST_CASES_H

#include <stdint.h>

#include <ZelkImageUtils.h>

/* Calls export `ordinal` (1-7) with `count` arguments, each widened to a
 * pointer-sized word. */
typedef int32_t (*CaseInvoke)(int ordinal, const uintptr_t* args, int count);
/* Writes `length` bytes of output text. */
typedef void (*CaseWrite)(const char* text, int length);

enum {
    kCaseSrcBytes = 16 * 12 * 3,
    kCasePlaneBytes = 12 * 8,
    kCaseDstBytes = 512,
    kCaseSentinel = 0xEE,
    kCaseLineBytes = 128 + 2 * kCaseDstBytes
};

typedef struct {
    const char* name;
    int ordinal;
    int32_t srcWidth, srcHeight, srcPad; /* resize source, or the YUV frame */
    int32_t dstWidth, dstHeight, dstPad; /* resize destination */
    int bottomUp;                        /* rows stored last to first */
    int nullDst;
} ZelkCase;

/* Bytes are padded at the end of each row; steps are the packed width plus
 * the padding (negative when bottom-up). */
static const ZelkCase kZelkCases[] = {
    {"ResizeRGB24Nearest up", 1, 7, 5, 0, 13, 9, 0, 0, 0},
    {"ResizeRGB24Nearest down padded", 1, 13, 9, 5, 5, 4, 3, 0, 0},
    {"ResizeRGB24Nearest bottom-up", 1, 6, 4, 2, 11, 7, 1, 1, 0},
    {"ResizeRGB24Nearest null dst", 1, 6, 4, 0, 11, 7, 0, 0, 1},
    {"ResizeRGB24Linear up", 2, 7, 5, 0, 13, 9, 0, 0, 0},
    {"ResizeRGB24Linear down padded", 2, 13, 9, 5, 5, 4, 3, 0, 0},
    {"ResizeRGB24Linear bottom-up", 2, 6, 4, 2, 11, 7, 1, 1, 0},
    {"ResizeRGB24Linear 1x1 source", 2, 1, 1, 0, 4, 4, 0, 0, 0},
    {"ConvertYUV420ToBGR packed", 3, 8, 6, 0, 0, 0, 0, 0, 0},
    {"ConvertYUV420ToBGR padded", 3, 10, 4, 3, 0, 0, 5, 0, 0},
    {"ConvertYUV420ToBGR odd width", 3, 7, 6, 0, 0, 0, 0, 0, 0},
    {"ConvertYUV420ToRGB packed", 4, 8, 6, 0, 0, 0, 0, 0, 0},
    {"ConvertYUV420ToRGB bottom-up", 4, 12, 8, 1, 0, 0, 2, 1, 0},
    {"ConvertYUV420ToRGB null dst", 4, 8, 6, 0, 0, 0, 0, 0, 1},
    {"GetMajorVersion", 5, 0, 0, 0, 0, 0, 0, 0, 0},
    {"GetMinorVersion", 6, 0, 0, 0, 0, 0, 0, 0, 0},
    {"GetBugfixVersion", 7, 0, 0, 0, 0, 0, 0, 0, 0},
};
enum { kZelkCaseCount = sizeof(kZelkCases) / sizeof(kZelkCases[0]) };

/* Static: the host has no stack probe, so nothing large lives on its stack. */
static uint8_t zelkCaseSrc[kCaseSrcBytes];
static uint8_t zelkCaseY[kCasePlaneBytes + 64];
static uint8_t zelkCaseU[kCasePlaneBytes];
static uint8_t zelkCaseV[kCasePlaneBytes];
static uint8_t zelkCaseDst[kCaseDstBytes];
static char zelkCaseLine[kCaseLineBytes];

static int ZelkAppendText(char* line, int at, const char* text) {
    while (*text) line[at++] = *text++;
    return at;
}

static int ZelkAppendInt(char* line, int at, int32_t value) {
    char digits[12];
    int n = 0;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    if (value < 0) line[at++] = '-';
    do {
        digits[n++] = (char)('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    while (n > 0) line[at++] = digits[--n];
    return at;
}

/* Deterministic, position-dependent bytes, different for each buffer. */
static void ZelkFill(uint8_t* bytes, int count, uint32_t seed) {
    int i;
    for (i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (uint8_t)(seed >> 16);
    }
}

static void ZelkSetBytes(uint8_t* bytes, int count, uint8_t value) {
    int i;
    for (i = 0; i < count; ++i) bytes[i] = value;
}

/* Row 0 of an image of `rows` rows of `step` bytes (negative: bottom-up)
 * stored in `base`. */
static uint8_t* ZelkRowZero(uint8_t* base, int32_t step, int32_t rows) {
    return step < 0 ? base + (uintptr_t)(-step) * (uintptr_t)(rows - 1) : base;
}

/* Appends `lead`, then "WxH". */
static int ZelkAppendSize(char* line, int at, const char* lead, int32_t width, int32_t height) {
    at = ZelkAppendText(line, at, lead);
    at = ZelkAppendInt(line, at, width);
    at = ZelkAppendText(line, at, "x");
    return ZelkAppendInt(line, at, height);
}

/* Runs every case and writes its line; returns the number of lines. */
static int ZelkRunCases(CaseInvoke invoke, CaseWrite write) {
    static const char kHex[] = "0123456789abcdef";
    int c;
    for (c = 0; c < kZelkCaseCount; ++c) {
        const ZelkCase* k = &kZelkCases[c];
        uintptr_t args[8];
        int count = 0;
        int at = 0;
        int i;
        int32_t result;
        const int sign = k->bottomUp ? -1 : 1;
        ZelkFill(zelkCaseSrc, kCaseSrcBytes, 0x5EED0000u + (uint32_t)c);
        ZelkFill(zelkCaseY, kCasePlaneBytes + 64, 0x7E110000u + (uint32_t)c);
        ZelkFill(zelkCaseU, kCasePlaneBytes, 0x0A0A0000u + (uint32_t)c);
        ZelkFill(zelkCaseV, kCasePlaneBytes, 0xB0B00000u + (uint32_t)c);
        ZelkSetBytes(zelkCaseDst, kCaseDstBytes, kCaseSentinel);
        at = ZelkAppendText(zelkCaseLine, at, k->name);
        if (k->ordinal <= 2) {
            const int32_t srcStep = sign * (k->srcWidth * 3 + k->srcPad);
            const int32_t dstStep = sign * (k->dstWidth * 3 + k->dstPad);
            args[0] = (uintptr_t)ZelkRowZero(zelkCaseSrc, srcStep, k->srcHeight);
            args[1] = (uintptr_t)srcStep;
            args[2] = (uintptr_t)k->srcWidth;
            args[3] = (uintptr_t)k->srcHeight;
            args[4] = k->nullDst ? 0 : (uintptr_t)ZelkRowZero(zelkCaseDst, dstStep, k->dstHeight);
            args[5] = (uintptr_t)dstStep;
            args[6] = (uintptr_t)k->dstWidth;
            args[7] = (uintptr_t)k->dstHeight;
            count = 8;
            at = ZelkAppendSize(zelkCaseLine, at, ": ", k->srcWidth, k->srcHeight);
            at = ZelkAppendText(zelkCaseLine, at, " step ");
            at = ZelkAppendInt(zelkCaseLine, at, srcStep);
            at = ZelkAppendSize(zelkCaseLine, at, " to ", k->dstWidth, k->dstHeight);
            at = ZelkAppendText(zelkCaseLine, at, " step ");
            at = ZelkAppendInt(zelkCaseLine, at, dstStep);
        } else if (k->ordinal <= 4) {
            static const uint8_t* planes[3];
            static int32_t steps[3];
            const int32_t halfWidth = (k->srcWidth + 1) / 2;
            const int32_t halfHeight = (k->srcHeight + 1) / 2;
            const int32_t dstStep = sign * (k->srcWidth * 3 + k->dstPad);
            steps[0] = sign * (k->srcWidth + k->srcPad);
            steps[1] = steps[2] = sign * (halfWidth + k->srcPad);
            planes[0] = ZelkRowZero(zelkCaseY, steps[0], k->srcHeight);
            planes[1] = ZelkRowZero(zelkCaseU, steps[1], halfHeight);
            planes[2] = ZelkRowZero(zelkCaseV, steps[2], halfHeight);
            args[0] = (uintptr_t)planes;
            args[1] = (uintptr_t)steps;
            args[2] = k->nullDst ? 0 : (uintptr_t)ZelkRowZero(zelkCaseDst, dstStep, k->srcHeight);
            args[3] = (uintptr_t)dstStep;
            args[4] = (uintptr_t)k->srcWidth;
            args[5] = (uintptr_t)k->srcHeight;
            count = 6;
            at = ZelkAppendSize(zelkCaseLine, at, ": ", k->srcWidth, k->srcHeight);
            at = ZelkAppendText(zelkCaseLine, at, " steps ");
            at = ZelkAppendInt(zelkCaseLine, at, steps[0]);
            at = ZelkAppendText(zelkCaseLine, at, "/");
            at = ZelkAppendInt(zelkCaseLine, at, steps[1]);
            at = ZelkAppendText(zelkCaseLine, at, " dst step ");
            at = ZelkAppendInt(zelkCaseLine, at, dstStep);
        }
        result = invoke(k->ordinal, args, count);
        at = ZelkAppendText(zelkCaseLine, at, " result ");
        at = ZelkAppendInt(zelkCaseLine, at, result);
        at = ZelkAppendText(zelkCaseLine, at, " dst ");
        for (i = 0; i < kCaseDstBytes; ++i) {
            zelkCaseLine[at++] = kHex[zelkCaseDst[i] >> 4];
            zelkCaseLine[at++] = kHex[zelkCaseDst[i] & 15];
        }
        zelkCaseLine[at++] = '\n';
        write(zelkCaseLine, at);
    }
    return kZelkCaseCount;
}

#endif /* ZELK_MSVC_HOST_CASES_H */
