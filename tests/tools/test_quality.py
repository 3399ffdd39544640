"""What people see in the output: JPEG chroma subsampling (a large
reduction against its box average, decoded by ffmpeg), PNG compression
(sizes beside ffmpeg's, and each row's filter against the adaptive rule
computed here), and the BT.601 and BT.709 matrices (exact against the
formula in rational arithmetic, and beside ffmpeg's own conversion of the
y4m files ffmpeg makes from RGB sources)."""
import os
import struct
import subprocess
import unittest
import zlib
from fractions import Fraction

import numpy

import png_codec
from cli_case import SAMPLES, ZELKIMG, CliCase, i420_frame_bytes, random_bytes
from media_tools import ffmpeg, need_ffmpeg
from test_processing import encode_png_fast, psnr, rgb_array


def jpeg_luma_sampling(data):
    """(h, v) sampling factors of the first component of a baseline JPEG."""
    pos = 2
    while pos < len(data):
        marker, length = data[pos + 1], struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if marker == 0xC0:
            factors = data[pos + 11]  # after precision, height, width, count, component id
            return factors >> 4, factors & 15
        pos += 2 + length
    raise AssertionError("no baseline frame header")


def lavfi_rgb(source, width, height):
    return ffmpeg("-f", "lavfi", "-i", "%s=size=%dx%d:rate=25" % (source, width, height),
                  "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-")


def decoded_by_ffmpeg(path):
    return ffmpeg("-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-")


class JpegChroma(CliCase):
    def test_large_reduction_keeps_full_chroma_at_the_default_quality(self):
        # testsrc2's coloured text and edges: what 4:2:0 smears at 1080p.
        need_ffmpeg(self)
        w, h, tw, th = 7680, 4320, 1920, 1080
        source = numpy.frombuffer(lavfi_rgb("testsrc2", w, h), numpy.uint8).reshape(h, w, 3)
        self.write("in.png", encode_png_fast(source))
        reference = source.reshape(th, 4, tw, 4, 3).astype(float).mean(axis=(1, 3))
        self.zelkimg("resize", "in.png", "out.jpg", "--size", "%dx%d" % (tw, th))
        self.assertEqual(jpeg_luma_sampling(self.read("out.jpg")), (1, 1))
        full = psnr(rgb_array(decoded_by_ffmpeg(self.path("out.jpg")), tw, th), reference)
        # The same reduction written by subsampling and quality, from its PNG.
        self.zelkimg("resize", "in.png", "out.png", "--size", "%dx%d" % (tw, th))
        scores = {}
        for name, args, sampling in (("420", ["--subsampling", "420"], (2, 2)),
                                     ("422", ["--subsampling", "422"], (2, 1)),
                                     ("q89", ["--quality", "89"], (2, 2)),
                                     ("q89-444", ["--quality", "89", "--subsampling", "444"],
                                      (1, 1))):
            self.zelkimg("resize", "out.png", name + ".jpg", "--size", "%dx%d" % (tw, th),
                         "--nearest", *args)
            self.assertEqual(jpeg_luma_sampling(self.read(name + ".jpg")), sampling, name)
            scores[name] = psnr(rgb_array(decoded_by_ffmpeg(self.path(name + ".jpg")), tw, th),
                                reference)
        print("8K to 1080p JPEG: 4:4:4 %.1f dB, %s" % (
            full, ", ".join("%s %.1f" % item for item in sorted(scores.items()))))
        self.assertGreaterEqual(full, 38, scores)
        self.assertLess(scores["420"], full - 5, scores)
        self.assertLess(scores["420"], scores["422"], scores)
        self.assertLess(scores["q89"], scores["q89-444"] - 5, scores)


def photo_like(width, height, seed):
    """Smooth colour fields under a little noise, as a camera gives."""
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width] / max(width, height)
    base = numpy.stack([128 + 100 * numpy.sin(3 * x + 1), 128 + 90 * numpy.cos(4 * y),
                        128 + 80 * numpy.sin(5 * (x + y))], -1)
    return numpy.clip(base + rng.normal(0, 2, base.shape), 0, 255).round().astype(numpy.uint8)


def adaptive_filters(pixels):
    """Each row's filter by the rule: the smallest sum of the filtered bytes
    read as signed, ties to the earlier of None, Sub, Up, Average, Paeth;
    as libpng does, one row tries only None and Sub, one column None and Up."""
    height, width, _ = pixels.shape
    tried = [True, width > 1, height > 1, width > 1 and height > 1, width > 1 and height > 1]
    rows = pixels.reshape(height, 3 * width).astype(numpy.int32)
    chosen = []
    for y in range(height):
        x = rows[y]
        b = rows[y - 1] if y > 0 else numpy.zeros_like(x)
        a = numpy.concatenate([[0, 0, 0], x[:-3]])
        c = numpy.concatenate([[0, 0, 0], b[:-3]])
        pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
        paeth = numpy.where((pa <= pb) & (pa <= pc), a, numpy.where(pb <= pc, b, c))
        filtered = [x, x - a, x - b, x - (a + b) // 2, x - paeth]
        sums = [int(abs(((f & 255) ^ 128) - 128).sum()) if t else 1 << 40
                for f, t in zip(filtered, tried)]
        chosen.append(sums.index(min(sums)))
    return chosen


def png_filter_types(data):
    width, height, _ = png_codec.decode_rgb(data)
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    return [raw[y * (3 * width + 1)] for y in range(height)]


class PngCompression(CliCase):
    def write_png(self, pixels, name, *args):
        """zelkimg's PNG of exactly these pixels (a same-size nearest resize)."""
        height, width, _ = pixels.shape
        self.write("in.png", encode_png_fast(pixels))
        self.zelkimg("resize", "in.png", name, "--size", "%dx%d" % (width, height), "--nearest",
                     *args)
        self.assertEqual(png_codec.decode_rgb(self.read(name)), (width, height, pixels.tobytes()))
        return self.read(name)

    def test_default_size_beside_ffmpeg(self):
        need_ffmpeg(self)
        frame = numpy.frombuffer(lavfi_rgb("testsrc2", 1280, 720), numpy.uint8)
        for name, pixels in (("testsrc2", frame.reshape(720, 1280, 3)),
                             ("photo", photo_like(960, 640, seed=4))):
            with self.subTest(picture=name):
                ours = self.write_png(pixels, "ours.png")
                height, width, _ = pixels.shape
                ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (width, height),
                       "-i", "-", "-y", self.path("theirs.png"), stdin=pixels.tobytes())
                theirs = self.read("theirs.png")
                self.assertEqual(decoded_by_ffmpeg(self.path("ours.png")), pixels.tobytes())
                print("%s PNG: %d bytes, ffmpeg %d" % (name, len(ours), len(theirs)))
                self.assertLessEqual(len(ours), 1.05 * len(theirs))

    def test_levels(self):
        pixels = photo_like(300, 200, seed=9)
        sizes = {level: len(self.write_png(pixels, "l%d.png" % level, "--png-level", str(level)))
                 for level in (0, 1, 6, 9)}
        self.assertEqual(self.read("l6.png"), self.write_png(pixels, "default.png"))
        self.assertLessEqual(sizes[9], sizes[6])
        self.assertLess(sizes[6], sizes[1])
        # Level 0 stores the rows, each with its filter byte, unfiltered.
        self.assertGreater(sizes[0], 200 * (3 * 300 + 1))
        self.assertEqual(set(png_filter_types(self.read("l0.png"))), {0})

    def test_each_row_takes_the_adaptive_filter(self):
        # Gradients, noise, flat bands and stripes, so that every filter wins somewhere.
        pixels = photo_like(67, 120, seed=2)
        pixels[20:30] = 77
        pixels[40:60, ::2] = 255
        pixels[70:90] = numpy.arange(67 * 3, dtype=numpy.uint8).reshape(67, 3)
        pixels[90:] = numpy.frombuffer(random_bytes(30 * 67 * 3, seed=3), numpy.uint8).reshape(
            30, 67, 3)
        for level in ("1", "6", "9"):
            with self.subTest(level=level):
                chosen = png_filter_types(self.write_png(pixels, "f.png", "--png-level", level))
                expected = adaptive_filters(pixels)
                self.assertEqual(chosen, expected)
        self.assertEqual(set(expected), {0, 1, 2, 3, 4})
        # One row, one column: fewer filters to choose from.
        for name, part in (("row", pixels[95:96]), ("column", pixels[:, 30:31]),
                           ("pixel", pixels[:1, :1])):
            with self.subTest(shape=name):
                chosen = png_filter_types(self.write_png(numpy.ascontiguousarray(part), "f.png"))
                self.assertEqual(chosen, adaptive_filters(part))


# Kr and Kb of each matrix, as the recommendations give them.
WEIGHTS = {"bt601": (Fraction("0.299"), Fraction("0.114")),
           "bt709": (Fraction("0.2126"), Fraction("0.0722"))}


def ycbcr_reference(frame, width, height, matrix, limited):
    """Packed RGB by the matrix formula in exact fractions, each channel
    rounded to nearest with halves up and clamped; every chroma sample
    covers its 2x2 block."""
    kr, kb = WEIGHTS[matrix]
    kg = 1 - kr - kb
    luma_scale = Fraction(255, 219) if limited else 1
    chroma_scale = Fraction(255, 224) if limited else 1
    cw = (width + 1) // 2
    u_plane = frame[width * height:]
    v_plane = u_plane[cw * ((height + 1) // 2):]
    out = bytearray()
    for y in range(height):
        for x in range(width):
            luma = (frame[y * width + x] - (16 if limited else 0)) * luma_scale
            u = (u_plane[(y // 2) * cw + x // 2] - 128) * chroma_scale
            v = (v_plane[(y // 2) * cw + x // 2] - 128) * chroma_scale
            for value in (luma + 2 * (1 - kr) * v,
                          luma - (2 * kb * (1 - kb) * u + 2 * kr * (1 - kr) * v) / kg,
                          luma + 2 * (1 - kb) * u):
                out.append(max(0, min(255, int((value + Fraction(1, 2)).__floor__()))))
    return bytes(out)


class ColourMatrices(CliCase):
    def test_exact_against_the_formula(self):
        # Random samples, then the corners of the sample cube.
        width, height = 48, 20
        frame = bytearray(random_bytes(i420_frame_bytes(width, height), seed=17))
        corners = [(y, u, v) for y in (0, 16, 235, 255) for u in (0, 16, 128, 240, 255)
                   for v in (0, 16, 128, 240, 255)]
        chroma = width * height // 4
        for i, (y, u, v) in enumerate(corners[:chroma]):
            row, column = divmod(i, width // 2)
            for dy in (0, 1):
                frame[(2 * row + dy) * width + 2 * column:(2 * row + dy) * width + 2 * column + 2] = \
                    bytes([y, y])
            frame[width * height + i] = u
            frame[width * height + chroma + i] = v
        self.write("in.yuv", bytes(frame))
        for matrix in ("bt601", "bt709"):
            for limited in (False, True):
                expected = ycbcr_reference(frame, width, height, matrix, limited)
                bgr = b"".join(expected[i:i + 3][::-1] for i in range(0, len(expected), 3))
                for order, wanted in (("rgb", expected), ("bgr", bgr)):
                    with self.subTest(matrix=matrix, limited=limited, order=order):
                        self.zelkimg("convert", "in.yuv", "out." + order, "--size", "48x20",
                                     "--matrix", matrix, "--range",
                                     "limited" if limited else "full")
                        self.assertEqual(self.read("out." + order), wanted)

    def test_untagged_video_is_taken_as_limited_with_a_note(self):
        frame = random_bytes(i420_frame_bytes(16, 8), seed=5)
        self.write("clip.y4m", b"YUV4MPEG2 W16 H8 F25:1 C420jpeg\nFRAME\n" + frame)
        run = self.zelkimg("convert", "clip.y4m", "out.rgb", "--matrix", "bt601")
        self.assertIn("limited range", run.stderr)
        self.assertEqual(self.read("out.rgb"), ycbcr_reference(frame, 16, 8, "bt601", True))
        run = self.zelkimg("convert", "clip.y4m", "full.rgb", "--matrix", "bt601", "--range", "full")
        self.assertEqual(run.stderr, "")
        self.assertEqual(self.read("full.rgb"), ycbcr_reference(frame, 16, 8, "bt601", False))

    def test_the_readme_pipe_gives_true_colours(self):
        """The README's pipe, as written there, on an ordinary clip: ffmpeg's
        MPEG-4 of RGB frames (BT.601, limited range, untagged in the y4m)."""
        need_ffmpeg(self)
        with open(os.path.join(os.path.dirname(SAMPLES), "README.md")) as readme:
            line = next(l for l in readme if l.startswith("ffmpeg -i in.mp4 -f yuv4mpegpipe - |"))
        arguments = line.split("| zelkimg ", 1)[1].split(" |", 1)[0].split()
        rgb = lavfi_rgb("testsrc2", 1280, 720)
        ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "1280x720", "-i", "-", "-c:v", "mpeg4",
               "-q:v", "2", "-pix_fmt", "yuv420p", "-y", self.path("in.mp4"), stdin=rgb)
        y4m = ffmpeg("-i", self.path("in.mp4"), "-f", "yuv4mpegpipe", "-")
        ours = subprocess.run([ZELKIMG] + arguments, input=y4m, capture_output=True, timeout=60)
        self.assertEqual(ours.returncode, 0, ours.stderr)
        theirs = ffmpeg("-i", self.path("in.mp4"), "-f", "rawvideo", "-pix_fmt", "rgb24", "-")
        ours_db, theirs_db = psnr(ours.stdout, rgb), psnr(theirs, rgb)
        print("README pipe: zelkimg %.1f dB, ffmpeg's decode %.1f dB" % (ours_db, theirs_db))
        self.assertGreater(ours_db, theirs_db - 1)

    def test_beside_ffmpeg_on_what_ffmpeg_made(self):
        """ffmpeg turns RGB colour bars and testsrc2 into y4m with each matrix
        and range; converted back with the same, zelkimg scores within 1 dB
        of ffmpeg's own conversion against the RGB source (or better)."""
        need_ffmpeg(self)
        for source in ("smptehdbars", "testsrc2"):
            for width, height in ((640, 480), (1920, 1080)):
                rgb = lavfi_rgb(source, width, height)
                size = "%dx%d" % (width, height)
                for matrix in ("bt601", "bt709"):
                    for pair in (("tv", "limited"), ("pc", "full")):
                        with self.subTest(source=source, size=size, matrix=matrix, range=pair[1]):
                            y4m = ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                         "-i", "-", "-vf", "scale=out_color_matrix=%s:out_range=%s"
                                         % (matrix, pair[0]), "-pix_fmt", "yuv420p",
                                         "-color_range", pair[0], "-f", "yuv4mpegpipe", "-",
                                         stdin=rgb)
                            self.write("clip.y4m", y4m)
                            theirs = ffmpeg("-i", self.path("clip.y4m"), "-vf",
                                            "scale=in_color_matrix=%s:in_range=%s"
                                            % (matrix, pair[0]), "-f", "rawvideo", "-pix_fmt",
                                            "rgb24", "-")
                            # The range comes from the XCOLORRANGE tag ffmpeg writes.
                            run = self.zelkimg("convert", "clip.y4m", "ours.rgb", "--matrix",
                                               matrix)
                            self.assertEqual(run.stderr, "")
                            ours_db = psnr(self.read("ours.rgb"), rgb)
                            theirs_db = psnr(theirs, rgb)
                            print("%s %s %s %s: zelkimg %.1f dB, ffmpeg %.1f dB" % (
                                source, size, matrix, pair[1], ours_db, theirs_db))
                            self.assertGreater(ours_db, theirs_db - 1)


if __name__ == "__main__":
    unittest.main()
