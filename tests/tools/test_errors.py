"""Bad input and impossible requests: a clear one-line message naming the
file and the problem, the documented exit status, and nothing lost: no
partial or temporary file left behind, no existing file clobbered."""
import os
import resource
import subprocess
import unittest

import png_codec
import zelk_library
from cli_case import ZELKIMG, CliCase, random_bytes, y4m_clip

FAILED, USAGE = 1, 2
OLD = b"the previous contents"


class InputErrors(CliCase):
    def setUp(self):
        super().setUp()
        self.write("old.png", OLD)

    def assert_untouched(self, *inputs):
        self.assert_folder(list(inputs) + ["old.png"])
        self.assertEqual(self.read("old.png"), OLD)

    def test_missing_input(self):
        for command in ("resize", "convert"):
            with self.subTest(command=command):
                extra = ["--size", "4x4"] if command == "resize" else []
                run = self.zelkimg(command, "nothere.png", "old.png", *extra, status=FAILED)
                self.assert_one_line_error(run, "nothere.png", "No such file")
                self.assert_untouched()

    def test_not_a_png(self):
        for name, data, words in (("text.png", b"hello, not a picture\n", ["not a PNG"]),
                                  ("empty.png", b"", ["not a PNG", "empty"]),
                                  ("short.png", b"\x89PN", ["not a PNG"])):
            with self.subTest(name=name):
                self.write(name, data)
                run = self.zelkimg("resize", name, "old.png", "--size", "4x4", status=FAILED)
                self.assert_one_line_error(run, name, *words)
                self.assert_untouched(name)
                os.remove(self.path(name))

    def test_truncated_and_corrupt_png(self):
        good = png_codec.encode_rgb(40, 30, random_bytes(3600, seed=4))
        corrupt = bytearray(good)
        corrupt[40] ^= 0xFF  # inside IDAT: its CRC no longer matches
        for name, data in (("cut.png", good[:len(good) // 2]), ("header.png", good[:20]),
                           ("crc.png", bytes(corrupt))):
            with self.subTest(name=name):
                self.write(name, data)
                run = self.zelkimg("resize", name, "old.png", "--size", "4x4", status=FAILED)
                self.assert_one_line_error(run, name, "PNG")
                self.assert_untouched(name)
                os.remove(self.path(name))

    def test_bilinear_needs_two_by_two(self):
        self.write("line.png", png_codec.encode_rgb(1, 5, bytes(15)))
        run = self.zelkimg("resize", "line.png", "old.png", "--size", "4x4", status=FAILED)
        self.assert_one_line_error(run, "line.png", "1x5", "--nearest")
        self.assert_untouched("line.png")

    def test_raw_input_of_the_wrong_size(self):
        self.write("in.yuv", bytes(100))
        run = self.zelkimg("convert", "in.yuv", "old.png", "--size", "8x8", status=FAILED)
        self.assert_one_line_error(run, "in.yuv", "wrong raw size", "100 bytes", "96 bytes")
        self.write("in.yuv", b"")
        run = self.zelkimg("convert", "in.yuv", "old.png", "--size", "8x8", status=FAILED)
        self.assert_one_line_error(run, "in.yuv", "wrong raw size")
        self.assert_untouched("in.yuv")

    def test_raw_input_without_a_size(self):
        self.write("in.yuv", bytes(96))
        run = self.zelkimg("convert", "in.yuv", "old.png", status=FAILED)
        self.assert_one_line_error(run, "in.yuv", "not a YUV4MPEG2 file", "--size")
        self.assert_untouched("in.yuv")


class TargetSizeErrors(CliCase):
    def test_zero_malformed_and_absurd_sizes(self):
        self.write("in.png", png_codec.encode_rgb(37, 23, random_bytes(3 * 37 * 23, seed=1)))
        self.write("in.yuv", bytes(96))
        bad = ["0x10", "10x0", "x0", "0x", "x", "abc", "10", "10x10x", "1x-3",
               "100000x100000", "2000000x1", "1000000x"]  # the last one by the aspect ratio
        for size in bad:
            with self.subTest(size=size):
                run = self.zelkimg("resize", "in.png", "out.png", "--size", size, status=USAGE)
                self.assertIn("size", run.stderr.splitlines()[0])
                self.assert_folder(["in.png", "in.yuv"])
        for size in ("0x8", "100000x100000"):
            with self.subTest(raw_size=size):
                self.zelkimg("convert", "in.yuv", "out.png", "--size", size, status=USAGE)
                self.zelkimg("bench", "--size", size, status=USAGE)
        self.assert_folder(["in.png", "in.yuv"])


class OutputErrors(CliCase):
    def setUp(self):
        super().setUp()
        self.picture = png_codec.encode_rgb(6, 4, random_bytes(72, seed=2))
        self.write("in.png", self.picture)
        self.clip = y4m_clip(4, 4, 1)[0]
        self.write("clip.y4m", self.clip)

    def run_both(self, output, status, *extra):
        """resize and convert to the same output; returns the two runs."""
        return (self.zelkimg("resize", "in.png", output, "--size", "3x2", *extra, status=status),
                self.zelkimg("convert", "clip.y4m", output, *extra, status=status))

    def assert_inputs_intact(self, *others):
        self.assertEqual(self.read("in.png"), self.picture)
        self.assertEqual(self.read("clip.y4m"), self.clip)
        self.assert_folder(["in.png", "clip.y4m"] + list(others))

    def test_missing_folder(self):
        for run in self.run_both("nofolder/out.png", FAILED):
            self.assert_one_line_error(run, "nofolder/out.png", "No such file")
        self.assert_inputs_intact()

    def test_output_is_a_folder_or_special_file(self):
        os.mkdir(self.path("sub"))
        os.mkfifo(self.path("fifo"))
        for run in self.run_both("sub", FAILED, "--format", "png"):
            self.assert_one_line_error(run, "sub", "folder")
        for run in self.run_both("fifo", FAILED, "--format", "png"):
            self.assert_one_line_error(run, "fifo", "not a regular file")
        self.assert_inputs_intact("sub", "fifo")
        self.assertEqual(os.listdir(self.path("sub")), [])

    @unittest.skipIf(os.geteuid() == 0, "root writes into read-only folders")
    def test_read_only_folder(self):
        os.mkdir(self.path("locked"))
        os.chmod(self.path("locked"), 0o555)
        for run in self.run_both("locked/out.png", FAILED):
            self.assert_one_line_error(run, "locked/out.png", "Permission denied")
        self.assertEqual(os.listdir(self.path("locked")), [])

    def test_output_equal_to_the_input_is_refused(self):
        os.symlink("in.png", self.path("link.png"))
        os.link(self.path("in.png"), self.path("hard.png"))
        os.mkdir(self.path("sub"))
        for spelling in ("in.png", "./in.png", "sub/../in.png", self.path("in.png"),
                         "link.png", "hard.png"):
            with self.subTest(output=spelling):
                run = self.zelkimg("resize", "in.png", spelling, "--size", "3x2", status=USAGE)
                self.assertIn("input", run.stderr)
        os.symlink("clip.y4m", self.path("clip.rgb"))
        run = self.zelkimg("convert", "clip.y4m", "./clip.rgb", status=USAGE)
        self.assertIn("input", run.stderr)
        self.assert_inputs_intact("link.png", "hard.png", "sub", "clip.rgb")
        self.assertEqual(self.read("hard.png"), self.picture)


class FailedWrites(CliCase):
    """A write that fails half-way (here: past a file size limit) leaves the
    old output as it was and no temporary file."""

    def test_file_size_limit(self):
        rgb = random_bytes(3 * 64 * 64, seed=9)
        zelk_library.resize(rgb, 64, 64, 64, 64, nearest=True)
        self.write("in.png", png_codec.encode_rgb(64, 64, rgb))
        clip = y4m_clip(64, 64, 1)[0]
        self.write("clip.y4m", clip)
        self.write("old.png", OLD)
        self.write("old.bgr", OLD)
        runs = [self.zelkimg_limited("resize", "in.png", "old.png", "--size", "64x64", "--nearest"),
                self.zelkimg_limited("convert", "clip.y4m", "old.bgr")]
        for run, output in zip(runs, ("old.png", "old.bgr")):
            self.assertEqual(run.returncode, FAILED, run.stderr)
            self.assert_one_line_error(run, output, "write failed", "File too large")
            self.assertEqual(self.read(output), OLD)
        self.assert_folder(["in.png", "clip.y4m", "old.png", "old.bgr"])

    def zelkimg_limited(self, *args):
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        return subprocess.run([ZELKIMG] + list(args), cwd=self.dir, capture_output=True,
                              text=True, timeout=60, preexec_fn=limit_file_size)


class CommandLineErrors(CliCase):
    def test_usage_errors(self):
        self.write("in.png", png_codec.encode_rgb(2, 2, bytes(12)))
        self.write("clip.y4m", y4m_clip(4, 4, 1)[0])
        cases = [[], ["frobnicate"], ["resize"], ["resize", "in.png"],
                 ["resize", "in.png", "o.png"],
                 ["resize", "in.png", "o.png", "--size"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--bogus"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--linear", "--nearest"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--size", "3x3"],
                 ["resize", "in.png", "o.png", "extra", "--size", "2x2"],
                 ["resize", "in.png", "o.png", "--nearest=yes", "--size", "2x2"],
                 ["convert", "clip.y4m"],
                 ["convert", "clip.y4m", "o.png", "--format", "jpeg"],
                 ["convert", "clip.y4m", "o.png", "--frames", "5-2"],
                 ["convert", "clip.y4m", "o.png", "--frames", "a-b"],
                 ["convert", "clip.y4m", "o.png", "--size", "4x4"],  # y4m has its own size
                 ["convert", "clip.y4m", "o.png", "--matrix", "bt2020"],
                 ["convert", "clip.y4m", "o.png", "--matrix"],
                 ["resize", "in.png", "o.jpg", "--size", "2x2", "--subsampling", "411"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--subsampling", "444"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--png-level", "10"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--png-level", "-1"],
                 ["resize", "in.png", "o.jpg", "--size", "2x2", "--png-level", "6"],
                 ["convert", "clip.y4m", "o.rgb", "--png-level", "6"],
                 ["resize", "in.png", "o.png", "--size", "2x2", "--force=1"],
                 ["info", "-"], ["bench", "extra"]]
        for args in cases:
            with self.subTest(args=args):
                run = self.zelkimg(*args, status=USAGE)
                self.assertNotEqual(run.stderr, "")
                self.assert_folder(["in.png", "clip.y4m"])


if __name__ == "__main__":
    unittest.main()
