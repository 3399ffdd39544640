// A console host of the .NET binding: a 1920x1080 BGR frame resized to
// 1280x720 (bilinear) and to a bottom-up 640x360 DIB (nearest, rows padded
// to 4 bytes), an I420 frame converted to BGR, and one call the binding
// refuses before it reaches the library.
//   mcs -unsafe -out:example.exe ../ZelkImageUtils.cs Program.cs
//   mono example.exe      (libZelkImageUtils.so on LD_LIBRARY_PATH; on
//                          Windows ZelkImageUtils.dll beside example.exe)
using System;
using System.Diagnostics;
using Zelk;

static class Example
{
    // FNV-1a over the bytes: a short fingerprint of an image.
    static uint Fingerprint(byte[] bytes)
    {
        uint hash = 2166136261;
        foreach (byte b in bytes) hash = unchecked((hash ^ b) * 16777619);
        return hash;
    }

    static int Main()
    {
        Console.WriteLine("ZelkImageUtils " + ZelkImageUtils.Version);

        const int width = 1920, height = 1080;
        var frame = new byte[width * height * 3];
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                int at = (y * width + x) * 3;
                frame[at] = (byte)x;
                frame[at + 1] = (byte)y;
                frame[at + 2] = (byte)(x ^ y);
            }

        var small = new byte[1280 * 720 * 3];
        var clock = Stopwatch.StartNew();
        ZelkImageUtils.Resize(frame, width * 3, width, height, small, 1280 * 3, 1280, 720);
        Console.WriteLine("bilinear 1920x1080 -> 1280x720: " + clock.Elapsed.TotalMilliseconds.ToString("F2") +
                          " ms, fingerprint " + Fingerprint(small).ToString("x8"));

        int dibStep = (640 * 3 + 3) & ~3;
        var dib = new byte[dibStep * 360];
        ZelkImageUtils.Resize(frame, width * 3, width, height, dib, -dibStep, 640, 360,
                              ResizeMethod.Nearest);
        Console.WriteLine("nearest to a bottom-up 640x360 DIB: fingerprint " + Fingerprint(dib).ToString("x8"));

        var luma = new byte[width * height];
        var u = new byte[(width / 2) * (height / 2)];
        var v = new byte[u.Length];
        for (int i = 0; i < luma.Length; ++i) luma[i] = (byte)(i % width / 8);
        for (int i = 0; i < u.Length; ++i)
        {
            u[i] = 90;
            v[i] = 200;
        }
        var bgr = new byte[width * height * 3];
        ZelkImageUtils.I420ToBgr(luma, width, u, width / 2, v, width / 2, bgr, width * 3, width, height);
        Console.WriteLine("I420 -> BGR: first pixel B,G,R = " + bgr[0] + "," + bgr[1] + "," + bgr[2]);

        try
        {
            ZelkImageUtils.Resize(frame, width * 3, width, height, small, 1280 * 3, 1920, 1080);
            Console.WriteLine("a destination too small for 1920x1080 was accepted");
            return 1;
        }
        catch (ArgumentException refused)
        {
            Console.WriteLine("refused before the call: " + refused.Message);
        }
        return 0;
    }
}
