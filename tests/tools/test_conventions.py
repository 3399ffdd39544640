"""Habits of command-line tools that zelkimg keeps: batch names follow
--format, progress on a terminal only, --shrink-only, a one-frame
selection written to the very name given, notes only for colour
information really lost, and no picture bytes written to a terminal."""
import os
import struct
import unittest
import zlib

import png_codec
import zelk_library
from cli_case import CliCase, random_bytes, y4m_clip

FAILED, USAGE = 1, 2


class BatchNames(CliCase):
    def test_the_extension_follows_the_format(self):
        inputs = {"a.png": (9, 7), "b.PNG": (8, 8), "photo": (6, 5)}
        for name, (w, h) in inputs.items():
            self.write(name, png_codec.encode_rgb(w, h, random_bytes(3 * w * h, seed=w)))
        self.zelkimg("resize", "a.png", "photo", "--out-dir", "png", "--size", "4x4",
                     "--format", "png")  # a.png stays, photo gains .png
        self.assertEqual(sorted(os.listdir(self.path("png"))), ["a.png", "photo.png"])
        self.zelkimg("resize", *inputs, "--out-dir", "jpg", "--size", "4x4", "--format", "jpeg")
        self.assertEqual(sorted(os.listdir(self.path("jpg"))), ["a.jpg", "b.jpg", "photo.jpg"])
        for name in os.listdir(self.path("jpg")):
            self.assertEqual(self.read("jpg/" + name)[:3], b"\xff\xd8\xff")
        # A JPEG name stays as it is; raw formats take their own.
        self.write("c.jpeg", self.read("jpg/a.jpg"))
        self.zelkimg("resize", "c.jpeg", "a.png", "--out-dir", "mixed", "--size", "4x4",
                     "--format", "jpeg")
        self.zelkimg("resize", "a.png", "--out-dir", "mixed", "--size", "4x4", "--format", "bgr")
        self.assertEqual(sorted(os.listdir(self.path("mixed"))), ["a.bgr", "a.jpg", "c.jpeg"])
        # Two inputs that would meet under one name are refused before any work.
        self.write("a.jpg", self.read("jpg/a.jpg"))
        run = self.zelkimg("resize", "a.png", "a.jpg", "--out-dir", "clash", "--size", "4x4",
                           "--format", "jpeg", status=USAGE)
        self.assertIn("clash/a.jpg", run.stderr)
        self.assertFalse(os.path.exists(self.path("clash")))


class Progress(CliCase):
    def batch(self, count):
        names = []
        for i in range(count):
            names.append("in%d.png" % i)
            self.write(names[-1], png_codec.encode_rgb(16, 16, random_bytes(768, seed=i)))
        return names

    def test_a_batch_shows_count_rate_and_time_on_a_terminal(self):
        names = self.batch(5)
        status, shown, _ = self.on_terminal("resize", *names, "--out-dir", "out", "--size", "8x8",
                                            "--threads", "2")
        self.assertEqual(status, 0, shown)
        self.assertIn(b"resizing [", shown)
        self.assertRegex(shown, rb"\] 5/5  [0-9.]+/s  [0-9]+:[0-9]{2} taken")
        self.assertTrue(shown.endswith(b"\n"), shown)
        # --quiet, a single file, or standard error not a terminal: nothing.
        for args in ([*names, "--out-dir", "quiet", "--size", "8x8", "--quiet"],
                     [names[0], "one.png", "--size", "8x8"]):
            with self.subTest(args=args):
                status, shown, _ = self.on_terminal("resize", *args)
                self.assertEqual((status, shown), (0, b""))
        run = self.zelkimg("resize", *names, "--out-dir", "piped", "--size", "8x8")
        self.assertEqual(run.stderr, "")

    def test_frames_from_a_pipe_show_count_and_rate(self):
        # Standard input has no known length: no bar, no time left.
        clip, _ = y4m_clip(16, 8, 6, " XCOLORRANGE=FULL")
        status, shown, _ = self.on_terminal("convert", "-", "f.png", "--threads", "1",
                                            stdin_data=clip)
        self.assertEqual(status, 0, shown)
        self.assertRegex(shown, rb"converting 6  [0-9.]+/s  [0-9]+:[0-9]{2} taken")
        self.assertEqual(len(self.names("f_")), 6)


class ShrinkOnly(CliCase):
    def test_pictures_that_fit_keep_their_size(self):
        cases = [((40, 30), ["--fit", "64x64"], (40, 30)),
                 ((40, 30), ["--fit", "40x30"], (40, 30)),
                 ((80, 30), ["--fit", "64x64"], (64, 24)),
                 ((40, 30), ["--size", "64x"], (40, 30)),
                 ((40, 30), ["--size", "x20"], (27, 20)),
                 ((40, 30), ["--size", "200%"], (40, 30)),
                 ((40, 30), ["--size", "50%"], (20, 15)),
                 ((40, 30), ["--size", "50x40"], (40, 30)),
                 ((40, 30), ["--size", "20x40"], (20, 40))]  # narrower: resized as asked
        for (w, h), args, expected in cases:
            with self.subTest(size=(w, h), args=args):
                rgb = random_bytes(3 * w * h, seed=w + h)
                self.write("in.png", png_codec.encode_rgb(w, h, rgb))
                self.zelkimg("resize", "in.png", "out.png", *args, "--shrink-only")
                width, height, pixels = png_codec.decode_rgb(self.read("out.png"))
                self.assertEqual((width, height), expected)
                if expected == (w, h):
                    self.assertEqual(pixels, rgb)
        # Without it, --fit enlarges.
        self.zelkimg("resize", "in.png", "big.png", "--fit", "80x80")
        self.assertEqual(png_codec.decode_rgb(self.read("big.png"))[:2], (80, 60))


class OneFrameNames(CliCase):
    def test_one_frame_selected_writes_the_name_itself(self):
        clip, frames = y4m_clip(10, 6, 4)
        self.write("clip.y4m", clip)
        cases = [(["--frames", "2"], {"one.png": 2}),
                 (["--frames", "0"], {"one.png": 0}),
                 (["--frames", "3-"], {"one.png": 3}),        # the clip ends after frame 3
                 (["--frames", "2-3"], {"one_0002.png": 2, "one_0003.png": 3}),
                 (["--frames", "3-5"], None)]                  # ends inside the range
        for args, files in cases:
            with self.subTest(args=args):
                if files is None:
                    self.zelkimg("convert", "clip.y4m", "one.png", *args, status=FAILED)
                    files = {"one_0003.png": 3}
                else:
                    self.zelkimg("convert", "clip.y4m", "one.png", *args)
                self.assert_folder(["clip.y4m"] + list(files))
                for name, frame in files.items():
                    self.assertEqual(png_codec.decode_rgb(self.read(name))[2],
                                     zelk_library.convert_i420(frames[frame], 10, 6, "rgb"))
                    os.remove(self.path(name))


def tiny_icc_profile():
    """An ICC profile that libpng accepts: a display profile of RGB to XYZ
    with the D50 illuminant and no tags, padded with noise (libpng 1.6
    takes an iCCP chunk of less than 92 bytes as too short)."""
    header = bytearray(132)
    struct.pack_into(">I", header, 0, 256)
    struct.pack_into(">I", header, 8, 0x02100000)  # version 2.1
    header[12:24] = b"mntrRGB XYZ "
    header[36:40] = b"acsp"
    struct.pack_into(">3i", header, 68, 0xF6D6, 0x10000, 0xD32D)
    return bytes(header) + random_bytes(256 - len(header), seed=11)


class ColourNotes(CliCase):
    CHROMATICITIES = {"sRGB": (31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000),
                      "Adobe RGB": (31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000)}

    def png_with(self, *chunks):
        rgb = random_bytes(3 * 4 * 4, seed=8)
        plain = png_codec.encode_rgb(4, 4, rgb)
        return plain[:33] + b"".join(png_codec.chunk(k, d) for k, d in chunks) + plain[33:], rgb

    def test_notes_only_for_what_is_lost(self):
        gamma = lambda value: (b"gAMA", struct.pack(">I", value))
        primaries = lambda name: (b"cHRM", struct.pack(">8I", *self.CHROMATICITIES[name]))
        icc = (b"iCCP", b"profile\0\0" + zlib.compress(tiny_icc_profile()))
        # As ImageMagick writes them: they restate sRGB, and nothing is lost.
        quiet = [[gamma(45455), primaries("sRGB")], [(b"sRGB", b"\0")],
                 [(b"sRGB", b"\1"), gamma(45455), primaries("sRGB")], [gamma(45000)],
                 [primaries("sRGB"), (b"bKGD", struct.pack(">3H", 255, 255, 255))]]
        noted = [([gamma(100000)], ["gamma 1.00000"]),
                 ([gamma(45455), primaries("Adobe RGB")], ["primaries"]),
                 ([icc], ["ICC profile"]),
                 ([gamma(55555), icc], ["ICC profile", "gamma 0.55555"])]
        for chunks in quiet:
            with self.subTest(chunks=[c[0] for c in chunks]):
                data, rgb = self.png_with(*chunks)
                self.write("in.png", data)
                run = self.zelkimg("resize", "in.png", "out.png", "--size", "4x4", "--nearest")
                self.assertEqual(run.stderr, "")
                self.assertEqual(png_codec.decode_rgb(self.read("out.png"))[2], rgb)
        for chunks, words in noted:
            with self.subTest(chunks=[c[0] for c in chunks]):
                data, rgb = self.png_with(*chunks)
                self.write("in.png", data)
                run = self.zelkimg("resize", "in.png", "out.png", "--size", "4x4", "--nearest")
                self.assertEqual(run.stderr.count("note: in.png: colour information dropped"), 1,
                                 run.stderr)
                for word in words:
                    self.assertIn(word, run.stderr)
                self.assertEqual(png_codec.decode_rgb(self.read("out.png"))[2], rgb)


class TerminalOutput(CliCase):
    def test_picture_bytes_are_not_written_to_a_terminal(self):
        self.write("in.png", png_codec.encode_rgb(4, 4, random_bytes(48, seed=2)))
        self.write("clip.y4m", y4m_clip(4, 4, 1, " XCOLORRANGE=FULL")[0])
        for args in (["resize", "in.png", "-", "--size", "4x4"],
                     ["resize", "in.png", "-", "--size", "4x4", "--format", "jpeg"],
                     ["convert", "clip.y4m", "-", "--format", "rgb"]):
            with self.subTest(args=args):
                status, shown, _ = self.on_terminal(*args, stdout_tty=True)
                self.assertEqual(status, USAGE, shown)
                self.assertIn(b"to a terminal", shown)
                self.assertIn(b"--force", shown)
                self.assertEqual(shown.count(b"\n"), 2, shown)  # the problem and the help hint
                status, shown, _ = self.on_terminal(*args, "--force", stdout_tty=True)
                self.assertEqual(status, 0, shown)
                self.assertGreater(len(shown), 40)
        self.assert_folder(["in.png", "clip.y4m"])
        # Standard error on a terminal is fine: the pictures go to a file.
        status, _, written = self.on_terminal("resize", "in.png", "-", "--size", "4x4")
        self.assertEqual(status, 0)
        self.assertEqual(written[:8], b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
