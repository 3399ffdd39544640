// ZelkImageUtils for .NET hosts: add this one file to the project (with
// <AllowUnsafeBlocks>true</AllowUnsafeBlocks>) and ship ZelkImageUtils.dll
// (or libZelkImageUtils.so) beside the program.
//
// ZelkImageUtils.Native declares the library's exports as they are: stdcall
// on 32-bit Windows (the one convention elsewhere, where the attribute
// changes nothing), plain entry names. The methods of ZelkImageUtils check
// sizes, steps and buffer lengths first and throw ArgumentException (or
// ArgumentNullException, ArgumentOutOfRangeException) with the reason, so
// the library never reads or writes outside the arrays it is given.
//
// Images are interleaved 3-byte pixels in a byte buffer, rows `step` bytes
// apart. A negative step means bottom-up storage, as in a DIB: row 0 is the
// last row of the buffer, starting (height - 1) * -step bytes in.
//
// Span<byte> overloads are compiled where the runtime has Span (.NET Core
// 2.1 and later, .NET Standard 2.1, or ZELK_SPAN defined, e.g. on Mono).
#if NETCOREAPP2_1_OR_GREATER || NETSTANDARD2_1_OR_GREATER
#define ZELK_SPAN
#endif
using System;
using System.Runtime.InteropServices;

namespace Zelk
{
    public enum ResizeMethod
    {
        Bilinear,
        Nearest
    }

    public static class ZelkImageUtils
    {
        public static class Native
        {
            const string Library = "ZelkImageUtils";

            [DllImport(Library, EntryPoint = "ResizeRGB24Nearest", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern unsafe int ResizeRGB24Nearest(byte* src, int srcStep, int srcWidth,
                int srcHeight, byte* dst, int dstStep, int dstWidth, int dstHeight);

            [DllImport(Library, EntryPoint = "ResizeRGB24Linear", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern unsafe int ResizeRGB24Linear(byte* src, int srcStep, int srcWidth,
                int srcHeight, byte* dst, int dstStep, int dstWidth, int dstHeight);

            // planes: the Y, U and V row-0 pointers; steps: their row steps.
            [DllImport(Library, EntryPoint = "ConvertYUV420ToBGR", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern unsafe int ConvertYUV420ToBGR(byte** planes, int* steps, byte* dst,
                int dstStep, int width, int height);

            [DllImport(Library, EntryPoint = "ConvertYUV420ToRGB", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern unsafe int ConvertYUV420ToRGB(byte** planes, int* steps, byte* dst,
                int dstStep, int width, int height);

            [DllImport(Library, EntryPoint = "GetMajorVersion", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern int GetMajorVersion();

            [DllImport(Library, EntryPoint = "GetMinorVersion", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern int GetMinorVersion();

            [DllImport(Library, EntryPoint = "GetBugfixVersion", ExactSpelling = true,
                       CallingConvention = CallingConvention.StdCall)]
            public static extern int GetBugfixVersion();
        }

        // The library refuses a resize record or work buffer of 2^31 bytes
        // or more: the record takes 4 (nearest) or 8 (bilinear) bytes per
        // destination row and column, each count rounded up to 32, plus 244;
        // the work buffer 4 bytes per column and per row (rounded up to 32
        // bytes) plus 64, and for bilinear two rows of 12 bytes per column.
        const long SizeLimit = 1L << 31;

        /// <summary>The loaded library's version, "major.minor.bugfix".</summary>
        public static string Version
        {
            get
            {
                return Native.GetMajorVersion() + "." + Native.GetMinorVersion() + "." +
                       Native.GetBugfixVersion();
            }
        }

        /// <summary>Resizes the whole source image into the whole destination:
        /// nearest neighbour, or bilinear with replicated borders (source 2x2 or
        /// more). The bytes are those of ResizeRGB24Nearest / ResizeRGB24Linear.
        /// </summary>
        public static unsafe void Resize(byte[] src, int srcStep, int srcWidth, int srcHeight,
                                         byte[] dst, int dstStep, int dstWidth, int dstHeight,
                                         ResizeMethod method = ResizeMethod.Bilinear)
        {
            if (src == null) throw new ArgumentNullException("src");
            if (dst == null) throw new ArgumentNullException("dst");
            CheckResize(src.Length, srcStep, srcWidth, srcHeight, dst.Length, dstStep, dstWidth,
                        dstHeight, method);
            fixed (byte* s = src)
            fixed (byte* d = dst)
            {
                CallResize(s, srcStep, srcWidth, srcHeight, d, dstStep, dstWidth, dstHeight, method);
            }
        }

        /// <summary>Converts the even part of a YUV 4:2:0 (I420) frame to packed
        /// B, G, R bytes: an odd last column or row of the destination is left as
        /// it is. The U and V planes are ((width + 1) / 2) x ((height + 1) / 2).
        /// </summary>
        public static void I420ToBgr(byte[] y, int yStep, byte[] u, int uStep, byte[] v, int vStep,
                                     byte[] dst, int dstStep, int width, int height)
        {
            I420(false, y, yStep, u, uStep, v, vStep, dst, dstStep, width, height);
        }

        /// <summary>As I420ToBgr, writing R, G, B.</summary>
        public static void I420ToRgb(byte[] y, int yStep, byte[] u, int uStep, byte[] v, int vStep,
                                     byte[] dst, int dstStep, int width, int height)
        {
            I420(true, y, yStep, u, uStep, v, vStep, dst, dstStep, width, height);
        }

        static unsafe void I420(bool rgb, byte[] y, int yStep, byte[] u, int uStep, byte[] v,
                                int vStep, byte[] dst, int dstStep, int width, int height)
        {
            if (y == null) throw new ArgumentNullException("y");
            if (u == null) throw new ArgumentNullException("u");
            if (v == null) throw new ArgumentNullException("v");
            if (dst == null) throw new ArgumentNullException("dst");
            CheckI420(y.Length, yStep, u.Length, uStep, v.Length, vStep, dst.Length, dstStep, width,
                      height);
            fixed (byte* py = y)
            fixed (byte* pu = u)
            fixed (byte* pv = v)
            fixed (byte* pd = dst)
            {
                CallI420(rgb, py, yStep, pu, uStep, pv, vStep, pd, dstStep, width, height);
            }
        }

#if ZELK_SPAN
        /// <summary>Resize over spans (see the byte[] overload).</summary>
        public static unsafe void Resize(ReadOnlySpan<byte> src, int srcStep, int srcWidth,
                                         int srcHeight, Span<byte> dst, int dstStep, int dstWidth,
                                         int dstHeight, ResizeMethod method = ResizeMethod.Bilinear)
        {
            CheckResize(src.Length, srcStep, srcWidth, srcHeight, dst.Length, dstStep, dstWidth,
                        dstHeight, method);
            fixed (byte* s = &MemoryMarshal.GetReference(src))
            fixed (byte* d = &MemoryMarshal.GetReference(dst))
            {
                CallResize(s, srcStep, srcWidth, srcHeight, d, dstStep, dstWidth, dstHeight, method);
            }
        }

        /// <summary>I420ToBgr over spans.</summary>
        public static void I420ToBgr(ReadOnlySpan<byte> y, int yStep, ReadOnlySpan<byte> u,
                                     int uStep, ReadOnlySpan<byte> v, int vStep, Span<byte> dst,
                                     int dstStep, int width, int height)
        {
            I420(false, y, yStep, u, uStep, v, vStep, dst, dstStep, width, height);
        }

        /// <summary>I420ToRgb over spans.</summary>
        public static void I420ToRgb(ReadOnlySpan<byte> y, int yStep, ReadOnlySpan<byte> u,
                                     int uStep, ReadOnlySpan<byte> v, int vStep, Span<byte> dst,
                                     int dstStep, int width, int height)
        {
            I420(true, y, yStep, u, uStep, v, vStep, dst, dstStep, width, height);
        }

        static unsafe void I420(bool rgb, ReadOnlySpan<byte> y, int yStep, ReadOnlySpan<byte> u,
                                int uStep, ReadOnlySpan<byte> v, int vStep, Span<byte> dst,
                                int dstStep, int width, int height)
        {
            CheckI420(y.Length, yStep, u.Length, uStep, v.Length, vStep, dst.Length, dstStep, width,
                      height);
            fixed (byte* py = &MemoryMarshal.GetReference(y))
            fixed (byte* pu = &MemoryMarshal.GetReference(u))
            fixed (byte* pv = &MemoryMarshal.GetReference(v))
            fixed (byte* pd = &MemoryMarshal.GetReference(dst))
            {
                CallI420(rgb, py, yStep, pu, uStep, pv, vStep, pd, dstStep, width, height);
            }
        }
#endif

        static long Align32(long n)
        {
            return (n + 31) & ~31L;
        }

        // A buffer of `length` bytes must hold `rows` rows of `rowBytes`
        // bytes, `step` bytes apart (either direction), without overlap.
        static void CheckImage(string name, long length, int step, long rowBytes, long rows)
        {
            long distance = Math.Abs((long)step);
            if (distance < rowBytes && rows > 1)
                throw new ArgumentException(name + ": a step of " + step + " bytes overlaps rows of " +
                                            rowBytes + " bytes", name);
            long needed = (rows - 1) * distance + rowBytes;
            if (length < needed)
                throw new ArgumentException(name + ": " + rows + " rows of " + rowBytes +
                                            " bytes, " + step + " apart, need " + needed +
                                            " bytes; the buffer has " + length, name);
        }

        static void CheckSide(string name, int value, int least)
        {
            if (value < least)
                throw new ArgumentOutOfRangeException(name, value, name + " is below " + least);
        }

        static void CheckResize(long srcLength, int srcStep, int srcWidth, int srcHeight,
                                long dstLength, int dstStep, int dstWidth, int dstHeight,
                                ResizeMethod method)
        {
            if (method != ResizeMethod.Bilinear && method != ResizeMethod.Nearest)
                throw new ArgumentOutOfRangeException("method", method, "not a resize method");
            bool bilinear = method == ResizeMethod.Bilinear;
            int least = bilinear ? 2 : 1;  // bilinear blends two pixels per axis
            CheckSide("srcWidth", srcWidth, least);
            CheckSide("srcHeight", srcHeight, least);
            CheckSide("dstWidth", dstWidth, 1);
            CheckSide("dstHeight", dstHeight, 1);
            long record = (bilinear ? 8 : 4) * (Align32(dstWidth) + Align32(dstHeight)) + 244;
            long buffer = Align32(4L * dstWidth) + Align32(4L * dstHeight) + 64 +
                          (bilinear ? 2 * Align32(12L * dstWidth) : 0);
            if (record >= SizeLimit || buffer >= SizeLimit)
                throw new ArgumentOutOfRangeException("dstWidth", dstWidth, "a " + dstWidth + "x" +
                    dstHeight + " destination needs more working memory than the library takes");
            CheckImage("src", srcLength, srcStep, 3L * srcWidth, srcHeight);
            CheckImage("dst", dstLength, dstStep, 3L * dstWidth, dstHeight);
        }

        static void CheckI420(long yLength, int yStep, long uLength, int uStep, long vLength,
                              int vStep, long dstLength, int dstStep, int width, int height)
        {
            CheckSide("width", width, 2);
            CheckSide("height", height, 2);
            long chromaWidth = (width + 1L) / 2, chromaHeight = (height + 1L) / 2;
            CheckImage("y", yLength, yStep, width, height);
            CheckImage("u", uLength, uStep, chromaWidth, chromaHeight);
            CheckImage("v", vLength, vStep, chromaWidth, chromaHeight);
            CheckImage("dst", dstLength, dstStep, 3L * width, height);
        }

        // Row 0 of an image whose buffer starts at `buffer`.
        static unsafe byte* RowZero(byte* buffer, int step, int rows)
        {
            return step < 0 ? buffer + (long)(rows - 1) * -(long)step : buffer;
        }

        static unsafe void CallResize(byte* src, int srcStep, int srcWidth, int srcHeight, byte* dst,
                                      int dstStep, int dstWidth, int dstHeight, ResizeMethod method)
        {
            byte* s = RowZero(src, srcStep, srcHeight);
            byte* d = RowZero(dst, dstStep, dstHeight);
            int result = method == ResizeMethod.Nearest
                ? Native.ResizeRGB24Nearest(s, srcStep, srcWidth, srcHeight, d, dstStep, dstWidth,
                                            dstHeight)
                : Native.ResizeRGB24Linear(s, srcStep, srcWidth, srcHeight, d, dstStep, dstWidth,
                                           dstHeight);
            if (result != 1)
                throw new OutOfMemoryException("the library could not allocate the working memory " +
                                               "of a " + srcWidth + "x" + srcHeight + " to " +
                                               dstWidth + "x" + dstHeight + " resize");
        }

        // The even part converted with even sizes, so that the library's 1
        // means success (with the odd size it converts the same part and
        // reports 0).
        static unsafe void CallI420(bool rgb, byte* y, int yStep, byte* u, int uStep, byte* v,
                                    int vStep, byte* dst, int dstStep, int width, int height)
        {
            int chromaHeight = (height + 1) / 2;
            byte** planes = stackalloc byte*[3];
            int* steps = stackalloc int[3];
            planes[0] = RowZero(y, yStep, height);
            planes[1] = RowZero(u, uStep, chromaHeight);
            planes[2] = RowZero(v, vStep, chromaHeight);
            steps[0] = yStep;
            steps[1] = uStep;
            steps[2] = vStep;
            byte* d = RowZero(dst, dstStep, height);
            int evenWidth = width & ~1, evenHeight = height & ~1;
            int result = rgb ? Native.ConvertYUV420ToRGB(planes, steps, d, dstStep, evenWidth, evenHeight)
                             : Native.ConvertYUV420ToBGR(planes, steps, d, dstStep, evenWidth, evenHeight);
            if (result != 1)
                throw new InvalidOperationException("the library refused a " + width + "x" + height +
                                                    " conversion its checks passed");
        }
    }
}
