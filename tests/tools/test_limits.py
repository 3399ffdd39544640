"""Hostile and huge inputs: a declared size or chunk length costs nothing
before the data is there, sizes beyond --max-pixels and decodes beyond
--max-memory are refused before anything is allocated (the peak memory of
each refusal is measured), a batch shares one memory budget, an
allocation that fails is reported, and outputs that would overwrite the
input, follow a dangling link or never end are refused."""
import os
import resource
import struct
import subprocess
import tempfile
import unittest
import zlib

import crafted_files
import png_codec
from cli_case import ZELKIMG, CliCase, random_bytes, y4m_clip
from media_tools import need_ffmpeg

FAILED, USAGE = 1, 2
# What the tool needs just to start (libraries, stdio buffers) is a few
# megabytes; a refusal must stay close to that.
SMALL_KB = 48 * 1024
SIG = b"\x89PNG\r\n\x1a\n"
# Runs that a fault would take to gigabytes get this much address space, so
# that the fault shows as a failed test rather than a machine out of memory.
CAP = 4 << 30
SIDE = 16384  # the largest square within the default --max-pixels


def ihdr(width, height):
    return png_codec.chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))


def huge_jpeg(small_jpeg, width, height):
    """A real JPEG whose frame header (SOF0) declares another size."""
    at = small_jpeg.index(b"\xff\xc0")
    return small_jpeg[:at + 5] + struct.pack(">HH", height, width) + small_jpeg[at + 9:]


class Measured(CliCase):
    def run_measured(self, *args, stdin=None, limit_memory=None):
        """(status, stderr, peak resident kilobytes) of one zelkimg run."""
        def limits():
            if limit_memory:
                resource.setrlimit(resource.RLIMIT_AS, (limit_memory, limit_memory))
        with tempfile.TemporaryFile() as err:
            child = subprocess.Popen([ZELKIMG] + list(args), cwd=self.dir, stdout=subprocess.DEVNULL,
                                     stderr=err, stdin=stdin or subprocess.DEVNULL,
                                     preexec_fn=limits)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            err.seek(0)
            return child.returncode, err.read().decode(), usage.ru_maxrss


class HugeDeclarations(Measured):
    def test_chunk_lengths_of_gigabytes_fail_fast(self):
        for kind in (b"tEXt", b"zTXt", b"iCCP", b"prVt"):
            with self.subTest(chunk=kind):
                data = SIG + ihdr(2, 2) + struct.pack(">I", 0x7FFF0000) + kind + b"key\0" + bytes(96)
                self.write("hostile.png", data)
                status, stderr, peak = self.run_measured("resize", "hostile.png", "out.png",
                                                         "--size", "4x4")
                self.assertEqual(status, FAILED, stderr)
                self.assertIn("PNG", stderr)
                self.assertLess(peak, SMALL_KB)
        self.assert_folder(["hostile.png"])

    def test_declared_sizes_over_the_limit_are_refused_before_allocating(self):
        self.write("in.png", png_codec.encode_rgb(16, 16, random_bytes(768, seed=3)))
        subprocess.run([ZELKIMG, "resize", "in.png", "small.jpg", "--size", "16x16"], cwd=self.dir,
                       check=True)
        idat = png_codec.chunk(b"IDAT", zlib.compress(b"\0" * 100))
        self.write("huge.png", SIG + ihdr(100000, 100000) + idat)
        self.write("huge.jpg", huge_jpeg(self.read("small.jpg"), 65000, 65000))
        self.write("huge.y4m", b"YUV4MPEG2 W30000 H30000 C420\nFRAME\n" + bytes(100))
        self.write("wide.y4m", b"YUV4MPEG2 W2147483647 H2 C420\nFRAME\n" + bytes(100))
        self.write("in.yuv", bytes(100))
        cases = [(["resize", "huge.png", "o.png", "--size", "4x4"], FAILED, "100000x100000"),
                 (["resize", "huge.jpg", "o.png", "--size", "4x4"], FAILED, "65000x65000"),
                 (["convert", "huge.y4m", "o.png"], FAILED, "30000x30000"),
                 (["convert", "wide.y4m", "o.png"], FAILED, "2147483647x2"),
                 (["convert", "in.yuv", "o.png", "--size", "100000x100000"], USAGE, "100000x100000"),
                 (["convert", "in.yuv", "o.png", "--size", "20000x20000"], USAGE, "--max-pixels"),
                 (["resize", "in.png", "o.png", "--size", "100000x100000"], USAGE, "100000x100000"),
                 (["resize", "in.png", "o.png", "--size", "20000x20000"], USAGE, "--max-pixels"),
                 (["resize", "in.png", "o.png", "--size", "20000x"], USAGE, "--max-pixels")]
        for args, expected, words in cases:
            with self.subTest(args=args):
                status, stderr, peak = self.run_measured(*args)
                self.assertEqual(status, expected, stderr)
                self.assertIn(words, stderr.splitlines()[0])
                self.assertLess(peak, SMALL_KB, "peak %d kB" % peak)
        self.assert_folder(["in.png", "small.jpg", "huge.png", "huge.jpg", "huge.y4m",
                            "wide.y4m", "in.yuv"])

    def test_max_pixels_moves_the_limit_both_ways(self):
        self.write("in.png", png_codec.encode_rgb(40, 30, random_bytes(3600, seed=4)))
        status, stderr, _ = self.run_measured("resize", "in.png", "o.png", "--size", "4x3",
                                              "--max-pixels", "1199")
        self.assertEqual(status, FAILED, stderr)
        self.assertIn("1200 pixels", stderr)
        for args, expected in ((["--size", "40x30", "--max-pixels", "1200"], 0),
                               (["--size", "50x30", "--max-pixels", "1200"], USAGE),
                               (["--size", "4x3", "--max-pixels", "0"], USAGE),
                               (["--size", "4x3", "--max-pixels", "lots"], USAGE)):
            with self.subTest(args=args):
                self.assertEqual(self.run_measured("resize", "in.png", "o.png", *args)[0], expected)

    def test_a_raised_limit_still_reads_rows_as_they_come(self):
        # 26700x26700 would be 2.1 GB of pixels; the file holds one row.
        row = zlib.compress(b"\0" + bytes(3 * 26700))
        self.write("tall.png", SIG + ihdr(26700, 26700) + png_codec.chunk(b"IDAT", row) +
                   png_codec.chunk(b"IEND", b""))
        status, stderr, peak = self.run_measured("resize", "tall.png", "o.png", "--size", "4x4",
                                                 "--max-pixels", "715827882", "--max-memory", "3G")
        self.assertEqual(status, FAILED, stderr)
        self.assertIn("PNG", stderr)
        self.assertLess(peak, SMALL_KB, "peak %d kB" % peak)
        # A y4m frame within the default limit (1.1 GB of buffers) that never comes.
        self.write("big.y4m", b"YUV4MPEG2 W16000 H16000 C420\nFRAME\n" + bytes(1000))
        status, stderr, peak = self.run_measured("convert", "big.y4m", "o.png")
        self.assertEqual(status, FAILED, stderr)
        self.assertIn("truncated in frame 0", stderr)
        self.assertLess(peak, SMALL_KB, "peak %d kB" % peak)
        self.assert_folder(["tall.png", "big.y4m"])


class MemoryBudget(Measured):
    def hostile_files(self):
        """Files of a few hundred bytes (or kilobytes) that declare a
        16384x16384 picture: (name, words of the message)."""
        need_ffmpeg(self)
        crafted_files.need_jpeg_tools(self)
        picture = crafted_files.test_picture(64, 64)
        cjpeg = crafted_files.cjpeg
        real = cjpeg(crafted_files.test_picture(320, 240), "-progressive", "-quality", "60")
        files = {
            "interlaced.png": (crafted_files.interlaced_png(SIDE, SIDE, rows=1), "PNG"),
            "baseline.jpg": (crafted_files.without_scan_data(cjpeg(picture)), "damaged JPEG"),
            "progressive444.jpg": (crafted_files.without_scan_data(
                cjpeg(picture, "-progressive", "-sample", "1x1")), "--max-memory"),
            "scans500.jpg": (crafted_files.progressive_grey(64, 64, 500), "--max-memory"),
            "patched.jpg": (real, "--max-memory"),
        }
        for name, (data, _) in files.items():
            self.write(name, data if name.endswith(".png") else
                       crafted_files.with_size(data, SIDE, SIDE))
        return [(name, words) for name, (_, words) in files.items()]

    def test_small_files_that_declare_huge_pictures_cost_what_they_hold(self):
        for name, words in self.hostile_files():
            with self.subTest(file=name):
                status, stderr, peak = self.run_measured("resize", name, "o.png", "--size",
                                                         "16x16", limit_memory=CAP)
                self.assertEqual(status, FAILED, stderr)
                self.assertIn(words, stderr.splitlines()[0])
                self.assertLess(peak, SMALL_KB, "peak %d kB" % peak)
        self.assertNotIn("o.png", os.listdir(self.dir))

    def test_a_batch_of_them_at_the_default_thread_count(self):
        names = []
        for name, _ in self.hostile_files():
            if name in ("interlaced.png", "progressive444.jpg"):
                for i in range(8):
                    names.append("%d-%s" % (i, name))
                    os.link(self.path(name), self.path(names[-1]))
        status, stderr, peak = self.run_measured("resize", *names, "--out-dir", "out", "--size",
                                                 "16x16", limit_memory=CAP)
        self.assertEqual(status, FAILED, stderr)
        self.assertIn("16 of 16 files failed", stderr)
        self.assertLess(peak, SMALL_KB, "peak %d kB" % peak)

    def test_decodes_wait_for_each_other_within_the_budget(self):
        # Each file decodes (leniently) to a whole 8192x8192 picture of 201
        # MB: six threads on their own would hold six of them at once.
        crafted_files.need_jpeg_tools(self)
        damaged = crafted_files.without_scan_data(
            crafted_files.cjpeg(crafted_files.test_picture(64, 64)))
        names = [self.write("grey%d.jpg" % i, crafted_files.with_size(damaged, 8192, 8192))
                 for i in range(6)]
        status, stderr, peak = self.run_measured("resize", *names, "--out-dir", "out", "--size",
                                                 "16x16", "--nearest", "--threads", "6",
                                                 "--lenient", "-q", "--max-memory", "300M",
                                                 limit_memory=CAP)
        self.assertEqual(status, 0, stderr)
        self.assertEqual(len(os.listdir(self.path("out"))), 6)
        self.assertLess(peak, 300 * 1024, "peak %d kB: more than one picture at once" % peak)
        status, stderr, _ = self.run_measured("resize", names[0], "o.png", "--size", "16x16",
                                              "--lenient", "--max-memory", "150M")
        self.assertEqual(status, FAILED, stderr)
        self.assertIn("needs 193 MiB, over the memory budget of 150 MiB (--max-memory raises it)",
                      stderr)

    def test_max_memory_takes_sizes_in_bytes_k_m_and_g(self):
        self.write("in.png", png_codec.encode_rgb(64, 48, random_bytes(3 * 64 * 48, seed=7)))
        # 9 kB of pixels, with libpng's rows and zlib's window: about 76 kB.
        for value, expected in (("80K", 0), ("81920", 0), ("1M", 0), ("1g", 0), ("70K", FAILED),
                                ("0", USAGE), ("-1", USAGE), ("1T", USAGE), ("G", USAGE),
                                ("9999999999999G", USAGE), ("1.5G", USAGE)):
            with self.subTest(value=value):
                status, stderr, _ = self.run_measured("resize", "in.png", "o.png", "--size", "4x4",
                                                      "--max-memory", value)
                self.assertEqual(status, expected, stderr)
                if expected == FAILED:
                    self.assertIn("--max-memory", stderr)


class ProgressiveScans(CliCase):
    """Each scan of a progressive file is a pass over the blocks of its
    components, whatever its few bytes: the decoder's work is bounded."""

    def test_files_whose_scans_pass_over_the_picture_too_often_are_refused(self):
        # Valid files: the coefficients in bands of one, bit by bit.
        self.write("32.jpg", crafted_files.progressive_grey(512, 512, 32))
        self.zelkimg("resize", "32.jpg", "o.png", "--size", "4x4")
        for scans in (33, 500):
            with self.subTest(scans=scans):
                self.write("many.jpg", crafted_files.progressive_grey(2048, 2048, scans))
                for lenient in ([], ["--lenient"]):
                    run = self.zelkimg("resize", "many.jpg", "o.png", "--size", "4x4", *lenient,
                                       status=FAILED)
                    self.assert_one_line_error(run, "many.jpg", "first 33 scans",
                                               "more than 32 times")


class OutOfMemory(Measured):
    def test_failed_allocations_are_reported(self):
        self.write("in.png", png_codec.encode_rgb(4, 4, random_bytes(48, seed=6)))
        self.write("big.y4m", b"YUV4MPEG2 W12000 H12000 C420 XCOLORRANGE=FULL\nFRAME\n" +
                   bytes(1000))
        for args in (["resize", "in.png", "o.png", "--size", "12000x12000"],
                     ["resize", "in.png", "o.png", "--size", "12000x12000", "--nearest"],
                     ["convert", "big.y4m", "o.png", "--range", "full"]):
            with self.subTest(args=args):
                # 432 MB of output pixels cannot fit in 256 MB of address space.
                status, stderr, _ = self.run_measured(*args, limit_memory=256 << 20)
                self.assertEqual(status, FAILED, stderr)
                self.assertIn("out of memory", stderr)
                self.assertEqual(len(stderr.strip().splitlines()), 1, stderr)
        self.assert_folder(["in.png", "big.y4m"])


class RefusedOutputs(CliCase):
    def setUp(self):
        super().setUp()
        self.clip, _ = y4m_clip(6, 4, 3)
        self.write("clip.y4m", self.clip)

    def test_a_numbered_name_that_is_the_input_stops_the_job_before_any_frame(self):
        os.symlink("clip.y4m", self.path("out_0002.png"))
        os.link(self.path("clip.y4m"), self.path("f7.png"))
        for output, extra in (("out.png", []), ("f%d.png", ["--frames", "5-"]),
                              ("f%d.png", ["--frames", "0-7"])):
            with self.subTest(output=output, frames=extra):
                run = self.zelkimg("convert", "clip.y4m", output, *extra, status=USAGE)
                self.assertIn("input", run.stderr)
                self.assert_folder(["clip.y4m", "out_0002.png", "f7.png"])
        self.assertEqual(self.read("clip.y4m"), self.clip)
        # A range that leaves the linked number out is fine.
        self.zelkimg("convert", "clip.y4m", "out.png", "--frames", "0-1")
        self.assert_folder(["clip.y4m", "out_0002.png", "f7.png", "out_0000.png", "out_0001.png"])

    def test_a_dangling_link_is_neither_followed_nor_replaced(self):
        self.write("in.png", png_codec.encode_rgb(4, 4, bytes(48)))
        os.mkdir(self.path("elsewhere"))
        os.symlink("elsewhere/missing.png", self.path("link.png"))
        os.symlink("elsewhere/missing.rgb", self.path("link.rgb"))
        os.symlink("loop.png", self.path("loop.png"))
        for args in (["resize", "in.png", "link.png", "--size", "2x2"],
                     ["resize", "in.png", "loop.png", "--size", "2x2"],
                     ["convert", "clip.y4m", "link.rgb"]):
            with self.subTest(args=args):
                run = self.zelkimg(*args, status=FAILED)
                self.assert_one_line_error(run, args[2], "symbolic link")
        for name in ("link.png", "link.rgb", "loop.png"):
            self.assertTrue(os.path.islink(self.path(name)))
        self.assertEqual(os.listdir(self.path("elsewhere")), [])
        # A link to an existing file is written through, and stays a link.
        self.write("elsewhere/missing.png", b"old")
        self.zelkimg("resize", "in.png", "link.png", "--size", "2x2")
        self.assertTrue(os.path.islink(self.path("link.png")))
        self.assertEqual(png_codec.decode_rgb(self.read("elsewhere/missing.png"))[:2], (2, 2))

    def test_raw_input_without_an_end_needs_frames(self):
        run = self.zelkimg("convert", "/dev/zero", "out.rgb", "--size", "8x8", status=USAGE)
        self.assertIn("--frames", run.stderr)
        self.assert_folder(["clip.y4m"])
        self.zelkimg("convert", "/dev/zero", "out.rgb", "--size", "8x8", "--frames", "0-2")
        self.assertEqual(len(self.read("out.rgb")), 3 * 8 * 8 * 3)


if __name__ == "__main__":
    unittest.main()
