"""What zelkimg writes is what the library's exports give for the same
pixels, byte for byte: resizing in both modes, y4m and raw I420 input,
PNG and raw packed output, and every kind of PNG input."""
import unittest

import png_codec
import zelk_library
from cli_case import CliCase, i420_frame_bytes, random_bytes, y4m_clip


class ResizeRoundTrip(CliCase):
    def resize_case(self, width, height, size_arg, expected_size, nearest, antialias=True):
        """Bilinear resizing antialiases by default: reductions of more than
        2x halve first; --no-antialias is the export's single call."""
        rgb = random_bytes(3 * width * height, seed=width * 131 + height)
        self.write("in.png", png_codec.encode_rgb(width, height, rgb))
        if nearest or not antialias:
            expected = zelk_library.resize(rgb, width, height, *expected_size, nearest=nearest)
        else:
            expected = zelk_library.resize_antialiased(rgb, width, height, *expected_size)
        mode = ["--nearest"] if nearest else [] if antialias else ["--no-antialias"]
        self.zelkimg("resize", "in.png", "out.png", "--size", size_arg, *mode)
        w, h, pixels = png_codec.decode_rgb(self.read("out.png"))
        self.assertEqual((w, h), expected_size)
        self.assertEqual(pixels, expected)
        self.assert_folder(["in.png", "out.png"])

    def test_sizes_in_both_modes(self):
        cases = [((37, 23), "50x40", (50, 40)),   # up
                 ((37, 23), "11x7", (11, 7)),     # down
                 ((37, 23), "37x23", (37, 23)),   # same size
                 ((2, 2), "5x3", (5, 3)),         # smallest bilinear source
                 ((64, 48), "1x1", (1, 1))]
        for nearest, antialias in ((False, True), (False, False), (True, False)):
            for (w, h), arg, expected in cases:
                with self.subTest(size=(w, h), to=arg, nearest=nearest, antialias=antialias):
                    self.resize_case(w, h, arg, expected, nearest, antialias)

    def test_open_side_keeps_the_aspect_ratio(self):
        # 50 * 23 / 37 = 31.08 and 10 * 37 / 23 = 16.09, rounded to the nearest pixel.
        for arg, expected in (("50x", (50, 31)), ("x10", (16, 10)), ("74x", (74, 46)),
                              ("1x", (1, 1))):
            with self.subTest(size=arg):
                self.resize_case(37, 23, arg, expected, nearest=False)

    def test_nearest_takes_a_single_pixel_source(self):
        self.resize_case(1, 1, "4x3", (4, 3), nearest=True)


def grey_pixels(width, height, depth, seed):
    top = (1 << depth) - 1
    values = random_bytes(width * height, seed)
    return [[(values[y * width + x] % (top + 1),) for x in range(width)] for y in range(height)]


class PngInputKinds(CliCase):
    """Every PNG kind is read as the 8-bit RGB the conversions define, then
    resized to its own size by nearest neighbour, an exact copy."""
    W, H = 13, 9

    def check(self, png, expected_rgb, note_words):
        expected = zelk_library.resize(expected_rgb, self.W, self.H, self.W, self.H, nearest=True)
        self.write("in.png", png)
        run = self.zelkimg("resize", "in.png", "out.png", "--size", "%dx%d" % (self.W, self.H),
                           "--nearest")
        self.assertEqual(png_codec.decode_rgb(self.read("out.png"))[2], expected)
        for word in note_words:
            self.assertIn(word, run.stderr)
        if not note_words:
            self.assertEqual(run.stderr, "")

    def test_grey_of_every_depth(self):
        for depth in (1, 2, 4, 8, 16):
            with self.subTest(depth=depth):
                pixels = grey_pixels(self.W, self.H, depth, seed=depth)
                if depth == 16:
                    pixels = [[((v * 257) ^ 3,) for (v,) in row] for row in pixels]
                    to8 = [(v * 255 + 32895) >> 16 for row in pixels for (v,) in row]
                else:
                    to8 = [v * 255 // ((1 << depth) - 1) for row in pixels for (v,) in row]
                rgb = bytes(v for v in to8 for _ in range(3))
                notes = ["grey"] + (["16-bit"] if depth == 16 else [])
                self.check(png_codec.encode(pixels, png_codec.GREY, depth), rgb, notes)

    def test_palette_with_transparency(self):
        palette = [tuple(random_bytes(3, seed=i)) for i in range(16)]
        indices = grey_pixels(self.W, self.H, 4, seed=7)
        png = png_codec.encode(indices, png_codec.PALETTE, 4, palette=palette,
                               trns=bytes([0, 128, 255]))
        rgb = bytes(c for row in indices for (i,) in row for c in palette[i])
        self.check(png, rgb, ["palette", "transparency dropped"])

    def test_alpha_is_dropped_and_sixteen_bits_scaled(self):
        samples = random_bytes(8 * self.W * self.H, seed=3)
        rgba16 = [[tuple(samples[8 * (y * self.W + x) + 2 * c] * 256 +
                         samples[8 * (y * self.W + x) + 2 * c + 1] for c in range(4))
                   for x in range(self.W)] for y in range(self.H)]
        rgb = bytes((v * 255 + 32895) >> 16 for row in rgba16 for p in row for v in p[:3])
        self.check(png_codec.encode(rgba16, png_codec.RGBA, 16), rgb, ["alpha", "16-bit"])

    def test_grey_alpha(self):
        pixels = [[(v, 255 - v) for (v,) in row] for row in grey_pixels(self.W, self.H, 8, 5)]
        rgb = bytes(p[0] for row in pixels for p in row for _ in range(3))
        self.check(png_codec.encode(pixels, png_codec.GREY_ALPHA, 8), rgb, ["grey", "alpha"])

    def test_interlaced_rgb_needs_no_note(self):
        rgb = random_bytes(3 * self.W * self.H, seed=11)
        pixels = [[tuple(rgb[3 * (y * self.W + x):3 * (y * self.W + x) + 3])
                   for x in range(self.W)] for y in range(self.H)]
        self.check(png_codec.encode(pixels, interlace=True), rgb, [])


class ConvertRoundTrip(CliCase):
    # The library is asked first in every case, so that a library which
    # refuses the job fails the test with that reason.

    def test_y4m_frames_to_numbered_pngs(self):
        clip, frames = y4m_clip(34, 20, 3)
        expected = [zelk_library.convert_i420(f, 34, 20, "rgb") for f in frames]
        self.write("clip.y4m", clip)
        self.zelkimg("convert", "clip.y4m", "out.png")
        self.assert_folder(["clip.y4m", "out_0000.png", "out_0001.png", "out_0002.png"])
        for i in range(3):
            self.assertEqual(png_codec.decode_rgb(self.read("out_%04d.png" % i)),
                             (34, 20, expected[i]))

    def test_single_frame_clip_writes_out_itself(self):
        clip, frames = y4m_clip(18, 16, 1)
        expected = zelk_library.convert_i420(frames[0], 18, 16, "rgb")
        self.write("clip.y4m", clip)
        self.zelkimg("convert", "clip.y4m", "out.png")
        self.assert_folder(["clip.y4m", "out.png"])
        self.assertEqual(png_codec.decode_rgb(self.read("out.png"))[2], expected)

    def test_raw_packed_output_in_both_orders(self):
        clip, frames = y4m_clip(32, 18, 1)
        self.write("clip.y4m", clip)
        for order in ("bgr", "rgb"):
            with self.subTest(order=order):
                expected = zelk_library.convert_i420(frames[0], 32, 18, order)
                self.zelkimg("convert", "clip.y4m", "out.raw", "--format", order)
                self.assertEqual(self.read("out.raw"), expected)
                # The extension alone picks the format too.
                self.zelkimg("convert", "clip.y4m", "out." + order)
                self.assertEqual(self.read("out." + order), expected)

    def test_raw_i420_input(self):
        frames = [random_bytes(i420_frame_bytes(20, 10), seed=s) for s in (1, 2)]
        expected = [zelk_library.convert_i420(f, 20, 10, "bgr") for f in frames]
        self.write("in.yuv", b"".join(frames))
        self.zelkimg("convert", "in.yuv", "f.bgr", "--size", "20x10")
        self.assertEqual(self.read("f.bgr"), b"".join(expected))

    def test_odd_size_writes_the_even_part_and_says_so_once(self):
        for width, height in ((35, 21), (35, 20), (34, 21)):
            with self.subTest(size=(width, height)):
                clip, frames = y4m_clip(width, height, 2)
                expected = [zelk_library.convert_i420(f, width, height, "rgb") for f in frames]
                self.write("odd.y4m", clip)
                run = self.zelkimg("convert", "odd.y4m", "odd.png")
                self.assertEqual(run.stderr.count("is odd"), 1, run.stderr)
                self.assertIn("%dx%d" % (width & ~1, height & ~1), run.stderr)
                for i in range(2):
                    self.assertEqual(png_codec.decode_rgb(self.read("odd_%04d.png" % i)),
                                     (width & ~1, height & ~1, expected[i]))

    def test_frame_ranges(self):
        clip, frames = y4m_clip(16, 8, 5)
        expected = [zelk_library.convert_i420(f, 16, 8, "rgb") for f in frames]
        self.write("clip.y4m", clip)
        for arg, wanted in (("1-2", [1, 2]), ("3-", [3, 4]), ("4", [4]), ("0-0", [0])):
            with self.subTest(frames=arg):
                self.zelkimg("convert", "clip.y4m", "r%s_%%04d.rgb" % arg, "--frames", arg)
                for i in wanted:
                    self.assertEqual(self.read("r%s_%04d.rgb" % (arg, i)), expected[i])
        self.assertEqual(len(self.names("r1-2_")), 2)
        self.assertEqual(len(self.names("r3-_")), 2)


if __name__ == "__main__":
    unittest.main()
