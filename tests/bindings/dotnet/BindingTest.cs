// The .NET binding against the library, compiled with mcs and run by mono:
//   mono BindingTest.exe REFERENCE
// REFERENCE is what zelk_msvc_host_reference printed: one line per call of
// the C exports, with every byte of a sentinel-filled destination buffer.
// Each line's call is made again here, with the same inputs (filled as
// tests/windows/msvc_host/cases.h fills them), through the raw declarations
// (the line must come out the same) and through the checked methods over
// byte[] and over spans at an offset (the destination bytes must be the
// same, or the method must refuse what the library refused). Then every
// argument check is made to fire once, with the destination untouched.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;
using Zelk;

static class BindingTest
{
    const int SrcBytes = 16 * 12 * 3, PlaneBytes = 12 * 8, DstBytes = 512;
    const byte Sentinel = 0xEE;
    static int failures;
    static int checks;

    static void Check(bool condition, string what)
    {
        checks++;
        if (condition) return;
        failures++;
        Console.WriteLine("FAIL " + what);
    }

    static byte[] Filled(int count, uint seed)
    {
        var bytes = new byte[count];
        for (int i = 0; i < count; ++i)
        {
            seed = unchecked(seed * 1103515245u + 12345u);
            bytes[i] = (byte)(seed >> 16);
        }
        return bytes;
    }

    static byte[] Sentinels(int count)
    {
        var bytes = new byte[count];
        for (int i = 0; i < count; ++i) bytes[i] = Sentinel;
        return bytes;
    }

    static string Hex(byte[] bytes)
    {
        var text = new StringBuilder();
        foreach (byte b in bytes) text.Append(b.ToString("x2"));
        return text.ToString();
    }

    static long RowZero(int step, int rows)
    {
        return step < 0 ? (long)-step * (rows - 1) : 0;
    }

    // One reference line: the call it names, its sizes and steps.
    sealed class Case
    {
        public int Index, Ordinal;
        public string Line, Name, Label;
        public bool NullDst;
        public int Width, Height, SrcStep, DstWidth, DstHeight, DstStep, YStep, ChromaStep;
        public int Result;
        public string DstHex;
    }

    static readonly Regex LinePattern = new Regex(
        @"^(?<name>[^:]+?)(?:: (?<w>\d+)x(?<h>\d+) (?:step (?<ss>-?\d+) to (?<dw>\d+)x(?<dh>\d+) " +
        @"step (?<ds>-?\d+)|steps (?<ys>-?\d+)/(?<cs>-?\d+) dst step (?<cds>-?\d+)))? " +
        @"result (?<r>-?\d+) dst (?<hex>[0-9a-f]+)$");

    static readonly string[] Exports = { "ResizeRGB24Nearest", "ResizeRGB24Linear",
        "ConvertYUV420ToBGR", "ConvertYUV420ToRGB", "GetMajorVersion", "GetMinorVersion",
        "GetBugfixVersion" };

    static int Number(Match m, string group)
    {
        return m.Groups[group].Success ? int.Parse(m.Groups[group].Value) : 0;
    }

    static Case Parse(string line, int index)
    {
        Match m = LinePattern.Match(line);
        if (!m.Success) throw new FormatException("reference line " + index + ": " + line);
        var c = new Case { Index = index, Line = line, Label = m.Groups["name"].Value };
        c.Name = c.Label.Split(' ')[0];
        c.Ordinal = Array.IndexOf(Exports, c.Name) + 1;
        c.NullDst = c.Label.EndsWith("null dst");
        c.Width = Number(m, "w");
        c.Height = Number(m, "h");
        c.SrcStep = Number(m, "ss");
        c.DstWidth = Number(m, "dw");
        c.DstHeight = Number(m, "dh");
        c.DstStep = c.Ordinal <= 2 ? Number(m, "ds") : Number(m, "cds");
        c.YStep = Number(m, "ys");
        c.ChromaStep = Number(m, "cs");
        c.Result = Number(m, "r");
        c.DstHex = m.Groups["hex"].Value;
        return c;
    }

    // The case's inputs, as the C program fills them for case `index`.
    sealed class Inputs
    {
        public byte[] Src, Y, U, V;
        public Inputs(int index)
        {
            uint c = (uint)index;
            Src = Filled(SrcBytes, 0x5EED0000u + c);
            Y = Filled(PlaneBytes + 64, 0x7E110000u + c);
            U = Filled(PlaneBytes, 0x0A0A0000u + c);
            V = Filled(PlaneBytes, 0xB0B00000u + c);
        }
    }

    // The call through the raw declarations, formatted as the C program
    // formats it.
    static unsafe string RawLine(Case c)
    {
        var inputs = new Inputs(c.Index);
        byte[] dst = Sentinels(DstBytes);
        int result;
        string arguments = "";
        fixed (byte* src = inputs.Src)
        fixed (byte* y = inputs.Y)
        fixed (byte* u = inputs.U)
        fixed (byte* v = inputs.V)
        fixed (byte* d = dst)
        {
            if (c.Ordinal <= 2)
            {
                byte* s = src + RowZero(c.SrcStep, c.Height);
                byte* t = c.NullDst ? null : d + RowZero(c.DstStep, c.DstHeight);
                result = c.Ordinal == 1
                    ? ZelkImageUtils.Native.ResizeRGB24Nearest(s, c.SrcStep, c.Width, c.Height, t,
                                                               c.DstStep, c.DstWidth, c.DstHeight)
                    : ZelkImageUtils.Native.ResizeRGB24Linear(s, c.SrcStep, c.Width, c.Height, t,
                                                              c.DstStep, c.DstWidth, c.DstHeight);
                arguments = ": " + c.Width + "x" + c.Height + " step " + c.SrcStep + " to " +
                            c.DstWidth + "x" + c.DstHeight + " step " + c.DstStep;
            }
            else if (c.Ordinal <= 4)
            {
                int chromaRows = (c.Height + 1) / 2;
                byte** planes = stackalloc byte*[3];
                int* steps = stackalloc int[3];
                planes[0] = y + RowZero(c.YStep, c.Height);
                planes[1] = u + RowZero(c.ChromaStep, chromaRows);
                planes[2] = v + RowZero(c.ChromaStep, chromaRows);
                steps[0] = c.YStep;
                steps[1] = steps[2] = c.ChromaStep;
                byte* t = c.NullDst ? null : d + RowZero(c.DstStep, c.Height);
                result = c.Ordinal == 3
                    ? ZelkImageUtils.Native.ConvertYUV420ToBGR(planes, steps, t, c.DstStep, c.Width,
                                                               c.Height)
                    : ZelkImageUtils.Native.ConvertYUV420ToRGB(planes, steps, t, c.DstStep, c.Width,
                                                               c.Height);
                arguments = ": " + c.Width + "x" + c.Height + " steps " + c.YStep + "/" +
                            c.ChromaStep + " dst step " + c.DstStep;
            }
            else
            {
                result = c.Ordinal == 5 ? ZelkImageUtils.Native.GetMajorVersion()
                       : c.Ordinal == 6 ? ZelkImageUtils.Native.GetMinorVersion()
                                        : ZelkImageUtils.Native.GetBugfixVersion();
            }
        }
        return c.Label + arguments + " result " + result + " dst " + Hex(dst);
    }

    // The call through the checked methods; null when they refused it
    // with an ArgumentException. `span` picks the span overloads, over
    // buffers that start 7 bytes into larger arrays.
    static byte[] Checked(Case c, bool span, out Exception refused)
    {
        var inputs = new Inputs(c.Index);
        byte[] dst = c.NullDst ? null : Sentinels(DstBytes);
        refused = null;
        try
        {
            if (span)
                CheckedSpans(c, inputs, dst);
            else if (c.Ordinal <= 2)
                ZelkImageUtils.Resize(inputs.Src, c.SrcStep, c.Width, c.Height, dst, c.DstStep,
                                      c.DstWidth, c.DstHeight,
                                      c.Ordinal == 1 ? ResizeMethod.Nearest : ResizeMethod.Bilinear);
            else if (c.Ordinal == 3)
                ZelkImageUtils.I420ToBgr(inputs.Y, c.YStep, inputs.U, c.ChromaStep, inputs.V,
                                         c.ChromaStep, dst, c.DstStep, c.Width, c.Height);
            else
                ZelkImageUtils.I420ToRgb(inputs.Y, c.YStep, inputs.U, c.ChromaStep, inputs.V,
                                         c.ChromaStep, dst, c.DstStep, c.Width, c.Height);
        }
        catch (ArgumentException e)
        {
            refused = e;
            return null;
        }
        return dst;
    }

    static byte[] Shifted(byte[] bytes, int by)
    {
        var wider = new byte[bytes.Length + 2 * by];
        Array.Copy(bytes, 0, wider, by, bytes.Length);
        return wider;
    }

    static void CheckedSpans(Case c, Inputs inputs, byte[] dst)
    {
        const int at = 7;
        // A null destination has no span form: an empty span stands for it.
        byte[] wideDst = dst == null ? new byte[0] : Shifted(dst, at);
        Span<byte> d = dst == null ? Span<byte>.Empty : new Span<byte>(wideDst, at, dst.Length);
        if (c.Ordinal <= 2)
            ZelkImageUtils.Resize(new ReadOnlySpan<byte>(Shifted(inputs.Src, at), at, SrcBytes),
                                  c.SrcStep, c.Width, c.Height, d, c.DstStep, c.DstWidth,
                                  c.DstHeight,
                                  c.Ordinal == 1 ? ResizeMethod.Nearest : ResizeMethod.Bilinear);
        else
        {
            var y = new ReadOnlySpan<byte>(Shifted(inputs.Y, at), at, inputs.Y.Length);
            var u = new ReadOnlySpan<byte>(Shifted(inputs.U, at), at, inputs.U.Length);
            var v = new ReadOnlySpan<byte>(Shifted(inputs.V, at), at, inputs.V.Length);
            if (c.Ordinal == 3)
                ZelkImageUtils.I420ToBgr(y, c.YStep, u, c.ChromaStep, v, c.ChromaStep, d, c.DstStep,
                                         c.Width, c.Height);
            else
                ZelkImageUtils.I420ToRgb(y, c.YStep, u, c.ChromaStep, v, c.ChromaStep, d, c.DstStep,
                                         c.Width, c.Height);
        }
        if (dst != null)
        {
            Check(wideDst[at - 1] == 0 && wideDst[at + dst.Length] == 0,
                  c.Label + ": span call wrote outside its span");
            Array.Copy(wideDst, at, dst, 0, dst.Length);
        }
    }

    static void CompareWithReference(Case c)
    {
        Check(RawLine(c) == c.Line, c.Label + ": raw declarations differ from the C call");
        if (c.Ordinal > 4) return;
        // The checked methods refuse what the library refuses; an odd size
        // is the library's 0 with the even part written, which they accept.
        bool oddSize = c.Ordinal >= 3 && ((c.Width | c.Height) & 1) != 0;
        bool refusedByLibrary = c.Result == 0 && !oddSize;
        foreach (bool span in new[] { false, true })
        {
            string how = c.Label + (span ? " (spans)" : " (byte[])");
            Exception refused;
            byte[] dst = Checked(c, span, out refused);
            if (refusedByLibrary)
                Check(refused != null, how + ": accepted a call the library refuses");
            else
                Check(dst != null && Hex(dst) == c.DstHex,
                      how + ": differs from the C call" + (refused != null ? ": " + refused.Message : ""));
        }
    }

    // Each argument check once: the exception type, the argument it names,
    // and a destination left as it was.
    static void CheckArguments()
    {
        byte[] src = Filled(8 * 6 * 3, 1), y = Filled(8 * 6, 2), u = Filled(4 * 3, 3), v = Filled(4 * 3, 4);
        var cases = new List<KeyValuePair<string, Action<byte[]>>>();
        Action<string, Action<byte[]>> add = (what, call) =>
            cases.Add(new KeyValuePair<string, Action<byte[]>>(what, call));
        ResizeMethod B = ResizeMethod.Bilinear, N = ResizeMethod.Nearest;
        add("ArgumentNullException src", d => ZelkImageUtils.Resize(null, 24, 8, 6, d, 12, 4, 3, B));
        add("ArgumentNullException dst", d => ZelkImageUtils.Resize(src, 24, 8, 6, null, 12, 4, 3, B));
        add("ArgumentOutOfRangeException method", d => ZelkImageUtils.Resize(src, 24, 8, 6, d, 12, 4, 3, (ResizeMethod)7));
        add("ArgumentOutOfRangeException srcWidth", d => ZelkImageUtils.Resize(src, 24, 1, 6, d, 12, 4, 3, B));
        add("ArgumentOutOfRangeException srcHeight", d => ZelkImageUtils.Resize(src, 24, 8, 1, d, 12, 4, 3, B));
        add("ArgumentOutOfRangeException srcWidth", d => ZelkImageUtils.Resize(src, 24, 0, 6, d, 12, 4, 3, N));
        add("ArgumentOutOfRangeException srcHeight", d => ZelkImageUtils.Resize(src, 24, 8, -6, d, 12, 4, 3, N));
        add("ArgumentOutOfRangeException dstWidth", d => ZelkImageUtils.Resize(src, 24, 8, 6, d, 12, 0, 3, B));
        add("ArgumentOutOfRangeException dstHeight", d => ZelkImageUtils.Resize(src, 24, 8, 6, d, 12, 4, -3, N));
        add("ArgumentOutOfRangeException dstWidth", d => ZelkImageUtils.Resize(src, 24, 8, 6, d, int.MaxValue, 100000000, 1, B));
        add("ArgumentException src", d => ZelkImageUtils.Resize(src, 23, 8, 6, d, 12, 4, 3, B));
        add("ArgumentException src", d => ZelkImageUtils.Resize(src, 25, 8, 6, d, 12, 4, 3, B));
        add("ArgumentException src", d => ZelkImageUtils.Resize(src, int.MinValue, 8, 6, d, 12, 4, 3, N));
        add("ArgumentException dst", d => ZelkImageUtils.Resize(src, -24, 8, 6, d, -11, 4, 3, B));
        add("ArgumentException dst", d => ZelkImageUtils.Resize(src, 24, 8, 6, d, 36, 12, 12, N));
        add("ArgumentNullException y", d => ZelkImageUtils.I420ToBgr(null, 8, u, 4, v, 4, d, 24, 8, 6));
        add("ArgumentNullException u", d => ZelkImageUtils.I420ToRgb(y, 8, null, 4, v, 4, d, 24, 8, 6));
        add("ArgumentNullException v", d => ZelkImageUtils.I420ToBgr(y, 8, u, 4, null, 4, d, 24, 8, 6));
        add("ArgumentNullException dst", d => ZelkImageUtils.I420ToRgb(y, 8, u, 4, v, 4, null, 24, 8, 6));
        add("ArgumentOutOfRangeException width", d => ZelkImageUtils.I420ToBgr(y, 8, u, 4, v, 4, d, 24, 1, 6));
        add("ArgumentOutOfRangeException height", d => ZelkImageUtils.I420ToRgb(y, 8, u, 4, v, 4, d, 24, 8, 0));
        add("ArgumentException y", d => ZelkImageUtils.I420ToBgr(y, 7, u, 4, v, 4, d, 24, 8, 6));
        add("ArgumentException y", d => ZelkImageUtils.I420ToBgr(y, 9, u, 4, v, 4, d, 24, 8, 6));
        add("ArgumentException u", d => ZelkImageUtils.I420ToRgb(y, 8, u, -5, v, 4, d, 24, 8, 6));
        add("ArgumentException v", d => ZelkImageUtils.I420ToBgr(y, 8, u, 4, v, 3, d, 24, 8, 6));
        add("ArgumentException v", d => ZelkImageUtils.I420ToBgr(y, 8, u, 4, Filled(11, 5), 4, d, 24, 8, 6));
        add("ArgumentException dst", d => ZelkImageUtils.I420ToRgb(y, 8, u, 4, v, 4, d, 23, 8, 6));
        add("ArgumentException dst", d => ZelkImageUtils.I420ToRgb(y, 8, u, 4, v, 4, d, 25, 8, 6));
        add("ArgumentException u", d => ZelkImageUtils.I420ToRgb(Filled(8 * 7, 6), 8, u, 4, v, 4, d, 24, 8, 7));
        foreach (var kase in cases)
        {
            byte[] dst = Sentinels(8 * 6 * 3);
            string got = "no exception";
            try
            {
                kase.Value(dst);
            }
            catch (ArgumentException e)
            {
                got = e.GetType().Name + " " + e.ParamName;
                if (e.Message.Length < 20) got += " (message too short: " + e.Message + ")";
            }
            Check(got == kase.Key, "argument check " + kase.Key + ": got " + got);
            Check(Hex(dst) == Hex(Sentinels(dst.Length)), "argument check " + kase.Key + " wrote");
        }
    }

    static int Main(string[] args)
    {
        string[] lines = File.ReadAllLines(args[0]);
        var version = new StringBuilder();
        var seen = new HashSet<int>();
        for (int i = 0; i < lines.Length; ++i)
        {
            Case c = Parse(lines[i], i);
            CompareWithReference(c);
            seen.Add(c.Ordinal);
            if (c.Ordinal > 4) version.Append(version.Length > 0 ? "." : "").Append(c.Result);
        }
        for (int ordinal = 1; ordinal <= Exports.Length; ++ordinal)
            Check(seen.Contains(ordinal), "the reference calls no " + Exports[ordinal - 1]);
        Check(ZelkImageUtils.Version == version.ToString(),
              "Version " + ZelkImageUtils.Version + ", the C calls give " + version);
        CheckArguments();
        Console.WriteLine((failures == 0 ? "PASS" : "FAILED") + ": " + checks + " checks, " +
                          failures + " failed, " + lines.Length + " reference calls");
        return failures == 0 ? 0 : 1;
    }
}
