/*
 * ZelkImageUtils - resizing of 24-bit interleaved images and planar
 * YUV 4:2:0 to packed BGR/RGB conversion for x86 processors.
 *
 * Every working function returns 1 on success and 0 on failure. Images live
 * in the caller's memory; a step is the signed distance in bytes between the
 * starts of two consecutive rows (negative for bottom-up images).
 *
 * Version 1.1.0.
 */
#ifndef ZELK_IMAGE_UTILS_H
#define ZELK_IMAGE_UTILS_H

#include <stdint.h>

/* 32-bit Windows hosts call the DLL with stdcall; elsewhere the platform's
 * ordinary C convention applies. */
#if defined(_WIN32) && !defined(_WIN64)
#  define ZELK_CALL __stdcall
#else
#  define ZELK_CALL
#endif

#if defined(_WIN32)
/* The DLL's module-definition file names its exports and their ordinals. */
#  if defined(ZELK_BUILDING_LIBRARY) || defined(ZELK_STATIC)
#    define ZELK_API
#  else
#    define ZELK_API __declspec(dllimport)
#  endif
#else
#  if defined(ZELK_BUILDING_LIBRARY)
#    define ZELK_API __attribute__((visibility("default")))
#  else
#    define ZELK_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Nearest-neighbour resize of a whole 3-byte-per-pixel image (ordinal 1). */
ZELK_API int32_t ZELK_CALL ResizeRGB24Nearest(const uint8_t* src, int32_t srcStep,
                                              int32_t srcWidth, int32_t srcHeight,
                                              uint8_t* dst, int32_t dstStep,
                                              int32_t dstWidth, int32_t dstHeight);

/* Bilinear resize with replicated borders (ordinal 2). The source must be at
 * least 2x2 pixels. */
ZELK_API int32_t ZELK_CALL ResizeRGB24Linear(const uint8_t* src, int32_t srcStep,
                                             int32_t srcWidth, int32_t srcHeight,
                                             uint8_t* dst, int32_t dstStep,
                                             int32_t dstWidth, int32_t dstHeight);

/* Planar YUV 4:2:0 (planes and steps in the order Y, U, V) to packed B,G,R
 * (ordinal 3) or R,G,B (ordinal 4). An odd width or height converts the even
 * part and still reports 0. C callers holding `uint8_t* planes[3]` pass
 * `(const uint8_t* const*)planes`: C does not add the inner const itself. */
ZELK_API int32_t ZELK_CALL ConvertYUV420ToBGR(const uint8_t* const planes[3],
                                              const int32_t steps[3], uint8_t* dst,
                                              int32_t dstStep, int32_t width,
                                              int32_t height);
ZELK_API int32_t ZELK_CALL ConvertYUV420ToRGB(const uint8_t* const planes[3],
                                              const int32_t steps[3], uint8_t* dst,
                                              int32_t dstStep, int32_t width,
                                              int32_t height);

/* Version 1.1.0 (ordinals 5, 6, 7). */
ZELK_API int32_t ZELK_CALL GetMajorVersion(void);
ZELK_API int32_t ZELK_CALL GetMinorVersion(void);
ZELK_API int32_t ZELK_CALL GetBugfixVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_IMAGE_UTILS_H */
