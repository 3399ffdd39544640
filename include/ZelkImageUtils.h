/**
 * @mainpage ZelkImageUtils
 * Resizing of 24-bit interleaved images (nearest neighbour, bilinear) and
 * planar YUV 4:2:0 to packed BGR/RGB conversion for x86 processors, in
 * seven processor tiers chosen when the library is loaded. The whole
 * interface is ZelkImageUtils.h: seven C functions, with the layout of the
 * images they take, their results, the tiers, thread safety and linking.
 */
/**
 * @file ZelkImageUtils.h
 * @brief Resizing of 24-bit interleaved images and planar YUV 4:2:0 to packed
 *        BGR/RGB conversion for x86 processors. Version 1.1.0.
 *
 * @section images Images and steps
 * An interleaved image has 3 bytes per pixel, the pixels of a row next to
 * each other. Row r of an image starts at its pointer + r * step, where the
 * step is the signed distance in bytes between the starts of two
 * consecutive rows. A step larger than 3 * width leaves bytes between rows
 * that are neither read nor written. A bottom-up image is given by a
 * pointer to its top row and a negative step. Steps are not checked: the
 * memory the pointers and steps describe must hold the whole image.
 *
 * A YUV 4:2:0 (I420) image has three planes, given in the order Y, U, V:
 * a full-size Y plane and U and V planes of half the width and half the
 * height. The U and V samples at row i, column j serve the 2x2 block of
 * pixels in rows 2i and 2i+1, columns 2j and 2j+1; chroma is not
 * interpolated.
 *
 * The source and the destination must not share memory: no function works
 * in place.
 *
 * @section statuses Results
 * The four working functions return 1 when they did the whole job and 0
 * otherwise; the reasons for a 0 are listed with each function and cannot
 * be told apart by the caller. A function that returns 0 because of a
 * wrong argument writes nothing; only an odd size given to a conversion
 * still converts the even part. No function sets an operating-system
 * error code or prints anything.
 *
 * @section tiers Processor tiers
 * Every function exists in seven tiers: 0 generic (x87 and integer code
 * only), 1 SSE2, 2 SSSE3, 3 SSSE3 with MOVBE, 4 SSE4.1, 5 AVX, 6 AVX2 (with
 * FMA, BMI1 and BMI2). The library probes the processor once when it is
 * loaded and runs the highest tier the processor and operating system
 * support, for the whole process. All tiers make the same checks and give
 * the same results 1 or 0; each tier's output bytes are exactly defined,
 * but they differ between tiers in these places:
 * - ResizeRGB24Nearest(): identical at every tier, except that tier 6 can
 *   pick a neighbouring source pixel on source axes longer than 2^18
 *   pixels, and tier 0 of the 32-bit builds depends on the x87 precision
 *   control (see @ref fpu).
 * - ResizeRGB24Linear(): single-precision floating point at tiers 0 and 1,
 *   14-bit fixed-point weights at tiers 2 to 6; a channel can differ by one.
 * - ConvertYUV420ToBGR(), ConvertYUV420ToRGB(): 32-bit integers with 16
 *   fraction bits at tier 0, 16-bit lanes with 13-bit factors at tiers 1 to
 *   6; a channel can differ by one.
 *
 * @section threads Thread safety
 * Every function may be called from any number of threads at once. A call
 * shares nothing writable with another call: the selected tier and the
 * tables are written only while the library is loaded, and the scratch
 * memory of a resize belongs to that one call. The library creates no
 * threads and keeps no state between calls.
 *
 * @section fpu Floating-point settings
 * The library never changes the x87 control word or MXCSR. The bilinear
 * resize at tiers 0 and 1 rounds in the calling thread's rounding mode, and
 * the setups of both resizes compute positions in double precision under
 * the same mode. At tier 0 of the 32-bit builds the results are defined for
 * 53-bit x87 precision, which Windows gives every thread; a host left at
 * 24-bit precision can see other pixels. The conversions and the
 * fixed-point tiers do not depend on these settings.
 *
 * @section abi Linking
 * The functions have C linkage. On 32-bit Windows they are __stdcall and
 * exported under their plain names at the ordinals given with each
 * function; the 64-bit DLL has the same names and ordinals in the x64
 * calling convention. On Linux they use the platform's C convention.
 */
#ifndef ZELK_IMAGE_UTILS_H
#define ZELK_IMAGE_UTILS_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#  define ZELK_CALL __stdcall
#else
/**
 * @brief The calling convention of the functions: __stdcall on 32-bit
 *        Windows, empty elsewhere.
 *
 * A function pointer for GetProcAddress() must be declared with it; a
 * 32-bit caller that calls through a pointer without it leaves its stack
 * pointer wrong after every call.
 */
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
/**
 * @brief Marks the library's functions: __declspec(dllimport) for Windows
 *        hosts of the DLL, empty for Linux hosts.
 *
 * A Windows host that links the library's objects into its own program
 * defines ZELK_STATIC before including this header.
 */
#    define ZELK_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @brief Resizes a whole image by nearest-neighbour interpolation (ordinal 1).
 *
 * Each destination pixel is a copy of the source pixel under its centre:
 * destination column i takes source column floor((i + 0.5) * srcWidth /
 * dstWidth), a centre exactly on the boundary between two source pixels
 * takes the left (upper) one, and rows likewise. The three bytes of a
 * pixel are copied together, so RGB and BGR images are resized alike.
 *
 * The call allocates a setup record and a work buffer for itself and
 * releases both before it returns.
 *
 * @param src        first byte of source row 0
 * @param srcStep    source row step in bytes (negative for bottom-up)
 * @param srcWidth   source width in pixels, at least 1
 * @param srcHeight  source height in pixels, at least 1
 * @param dst        first byte of destination row 0
 * @param dstStep    destination row step in bytes (negative for bottom-up)
 * @param dstWidth   destination width in pixels, at least 1
 * @param dstHeight  destination height in pixels, at least 1
 * @return 1 when the whole destination was written. 0, with nothing
 *         written, when @p src or @p dst is null, a size is 0 or negative,
 *         the setup tables or work buffer would need 2^31 bytes or more, or
 *         memory for them cannot be allocated.
 */
ZELK_API int32_t ZELK_CALL ResizeRGB24Nearest(const uint8_t* src, int32_t srcStep,
                                              int32_t srcWidth, int32_t srcHeight,
                                              uint8_t* dst, int32_t dstStep,
                                              int32_t dstWidth, int32_t dstHeight);

/**
 * @brief Resizes a whole image by bilinear interpolation with replicated
 *        borders (ordinal 2).
 *
 * Pixel centres are aligned: destination column i samples the source at
 * x = (i + 0.5) * srcWidth / dstWidth - 0.5 and blends source columns
 * floor(x) and floor(x) + 1 by the fraction of x, and rows likewise.
 * Positions before the first source pixel centre or at or past the last
 * one take that edge column or row alone. The channels are interpolated
 * alike, so RGB and BGR images are resized alike. Tiers 0 and 1 blend in
 * single precision and round to an integer in the current rounding mode;
 * tiers 2 to 6 blend with 14-bit weights (see @ref tiers).
 *
 * The call allocates a setup record and a work buffer for itself and
 * releases both before it returns.
 *
 * @param src        first byte of source row 0
 * @param srcStep    source row step in bytes (negative for bottom-up)
 * @param srcWidth   source width in pixels, at least 2
 * @param srcHeight  source height in pixels, at least 2
 * @param dst        first byte of destination row 0
 * @param dstStep    destination row step in bytes (negative for bottom-up)
 * @param dstWidth   destination width in pixels, at least 1
 * @param dstHeight  destination height in pixels, at least 1
 * @return 1 when the whole destination was written. 0, with nothing
 *         written, when @p src or @p dst is null, the source is narrower
 *         or lower than 2 pixels, a destination size is 0 or negative, the
 *         setup tables or work buffer would need 2^31 bytes or more, or
 *         memory for them cannot be allocated.
 */
ZELK_API int32_t ZELK_CALL ResizeRGB24Linear(const uint8_t* src, int32_t srcStep,
                                             int32_t srcWidth, int32_t srcHeight,
                                             uint8_t* dst, int32_t dstStep,
                                             int32_t dstWidth, int32_t dstHeight);

/**
 * @brief Converts a planar YUV 4:2:0 image to packed B, G, R bytes (ordinal 3).
 *
 * With u = U - 128 and v = V - 128, each pixel is
 * R = Y + 1.140 v, G = Y - 0.394 u - 0.581 v, B = Y + 2.032 u, clamped to
 * 0..255; the samples are taken as full range. Tier 0 computes with the
 * factors times 65536 (74711, 25821, 38076, 133169) and rounds all three
 * channels down; tiers 1 to 6 compute in 16-bit lanes and can differ by
 * one (see @ref tiers). Pixel x of a destination row holds B, G, R at
 * bytes 3x, 3x+1, 3x+2.
 *
 * Only the even part of the image is converted: 2 * (width / 2) columns of
 * 2 * (height / 2) rows. The Y plane must hold that many samples, the U and
 * V planes half as many columns and rows.
 *
 * C callers holding `uint8_t* planes[3]` pass `(const uint8_t* const*)planes`:
 * C does not add the inner const itself.
 *
 * @param planes   row 0 of the Y, U and V plane, in that order
 * @param steps    row steps in bytes of the Y, U and V plane
 * @param dst      first byte of destination row 0
 * @param dstStep  destination row step in bytes (negative for bottom-up)
 * @param width    image width in pixels
 * @param height   image height in pixels
 * @return 1 when the image was converted and both sizes are even.
 *         0, with the even part converted, when @p width or @p height is
 *         odd. 0, with nothing written, when @p planes, @p dst or one of
 *         the three plane pointers is null, or @p width or @p height is
 *         below 2.
 */
ZELK_API int32_t ZELK_CALL ConvertYUV420ToBGR(const uint8_t* const planes[3],
                                              const int32_t steps[3], uint8_t* dst,
                                              int32_t dstStep, int32_t width,
                                              int32_t height);

/**
 * @brief Converts a planar YUV 4:2:0 image to packed R, G, B bytes (ordinal 4).
 *
 * The same conversion as ConvertYUV420ToBGR(), with the bytes of each pixel
 * in the order R, G, B, and one difference in rounding: tier 0 rounds R and
 * B to nearest (halves up) and G down. Example at tier 0: Y = 100, U = 128,
 * V = 132 gives R, G, B = 105, 97, 100 here and B, G, R = 100, 97, 104 from
 * ConvertYUV420ToBGR().
 *
 * @param planes   row 0 of the Y, U and V plane, in that order
 * @param steps    row steps in bytes of the Y, U and V plane
 * @param dst      first byte of destination row 0
 * @param dstStep  destination row step in bytes (negative for bottom-up)
 * @param width    image width in pixels
 * @param height   image height in pixels
 * @return 1 when the image was converted and both sizes are even.
 *         0, with the even part converted, when @p width or @p height is
 *         odd; a width or height of 1 converts nothing. 0, with nothing
 *         written, when @p planes, @p dst or one of the three plane
 *         pointers is null, or @p width or @p height is 0 or negative.
 */
ZELK_API int32_t ZELK_CALL ConvertYUV420ToRGB(const uint8_t* const planes[3],
                                              const int32_t steps[3], uint8_t* dst,
                                              int32_t dstStep, int32_t width,
                                              int32_t height);

/**
 * @brief The major version of the library (ordinal 5).
 * @return 1
 */
ZELK_API int32_t ZELK_CALL GetMajorVersion(void);

/**
 * @brief The minor version of the library (ordinal 6).
 * @return 1
 */
ZELK_API int32_t ZELK_CALL GetMinorVersion(void);

/**
 * @brief The bug-fix version of the library (ordinal 7).
 * @return 0
 */
ZELK_API int32_t ZELK_CALL GetBugfixVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_IMAGE_UTILS_H */
