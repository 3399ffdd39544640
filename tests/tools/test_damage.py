"""Damaged files: data that is cut off or corrupt fails the file with a
message naming what libjpeg or libpng found, and nothing is written;
--lenient writes what decodes, with a note, as the libraries' own tools
decode it."""
import os
import struct
import zlib

import crafted_files
import png_codec
from cli_case import CliCase, random_bytes
from media_tools import need_ffmpeg

FAILED = 1


class DamagedJpeg(CliCase):
    W, H = 160, 120

    def originals(self):
        need_ffmpeg(self)
        crafted_files.need_jpeg_tools(self)
        picture = crafted_files.test_picture(self.W, self.H)
        return {kind: crafted_files.cjpeg(picture, *options) for kind, options in (
            ("baseline", []), ("progressive", ["-progressive"]), ("restarts", ["-restart", "1"]),
            ("444", ["-sample", "1x1"]), ("arithmetic", ["-arithmetic"]))}

    def test_lost_data_fails_the_file_and_lenient_writes_what_libjpeg_decodes(self):
        size = "%dx%d" % (self.W, self.H)
        for kind, good in self.originals().items():
            damaged = [("cut", crafted_files.cut(good, 0.5, end_marker=False)),
                       ("corrupt", crafted_files.corrupted(good))]
            # Arithmetic-coded data may end before its scan by design (the
            # decoder supplies zeros), so a cut that ends in a marker cannot
            # be told from a whole file: libjpeg says nothing.
            if kind != "arithmetic":
                damaged.append(("cut-marked", crafted_files.cut(good, 0.5, end_marker=True)))
            for how, data in damaged:
                with self.subTest(kind=kind, damage=how):
                    theirs_status, theirs = crafted_files.djpeg_rgb(data)
                    self.write("in.jpg", data)
                    run = self.zelkimg("resize", "in.jpg", "out.rgb", "--size", size, "--nearest",
                                       status=FAILED)
                    self.assert_one_line_error(run, "in.jpg", "JPEG")
                    self.assert_folder(["in.jpg"])
                    if theirs_status == 1:
                        continue  # libjpeg itself gives up on it
                    self.assertEqual(theirs_status, 2)  # djpeg warned
                    self.assertIn("damaged JPEG (", run.stderr)
                    self.assertIn("--lenient decodes what is there", run.stderr)
                    run = self.zelkimg("resize", "in.jpg", "out.rgb", "--size", size, "--nearest",
                                       "--lenient")
                    self.assertIn("in.jpg: damaged JPEG (", run.stderr)
                    self.assertIn("(--lenient)", run.stderr)
                    self.assertEqual(self.read("out.rgb"), theirs)
                    os.remove(self.path("out.rgb"))
            with self.subTest(kind=kind, damage=None):
                self.write("in.jpg", good)
                run = self.zelkimg("resize", "in.jpg", "out.rgb", "--size", size, "--nearest")
                self.assertEqual(run.stderr, "")
                self.assertEqual(self.read("out.rgb"), crafted_files.djpeg_rgb(good)[1])
                os.remove(self.path("out.rgb"))


class DamagedPng(CliCase):
    W, H = 128, 96  # image data of several of libpng's reads

    def setUp(self):
        super().setUp()
        self.rgb = random_bytes(3 * self.W * self.H, seed=12)
        self.good = png_codec.encode_rgb(self.W, self.H, self.rgb)
        at = self.good.index(b"IDAT") - 4
        length = struct.unpack(">I", self.good[at:at + 4])[0]
        self.before, self.idat = self.good[:at], self.good[at + 8:at + 8 + length]
        self.after = self.good[at + 12 + length:]

    def with_idat(self, data, crc_ok=True):
        chunk = bytearray(png_codec.chunk(b"IDAT", data))
        if not crc_ok:
            chunk[-1] ^= 0x01
        return self.before + bytes(chunk) + self.after

    def test_checksum_errors_and_missing_rows_fail_unless_lenient(self):
        raw = zlib.decompress(self.idat)
        half_rows = raw[:(3 * self.W + 1) * (self.H // 2)]
        ihdr_crc = bytearray(self.good)
        ihdr_crc[29] ^= 0x01
        cases = [  # name, file, words, rows a lenient read keeps
            ("idat-crc", self.with_idat(self.idat, crc_ok=False), "CRC error", self.H),
            ("ihdr-crc", bytes(ihdr_crc), "CRC error", self.H),
            ("few-rows", self.with_idat(zlib.compress(half_rows)), "Not enough image data",
             self.H // 2),
            ("cut-idat", self.with_idat(self.idat[:len(self.idat) // 2]), "Not enough image data",
             None),
            ("cut-file", self.good[:len(self.good) // 2], "ends early", None),
        ]
        row = 3 * self.W
        for name, data, words, rows in cases:
            with self.subTest(damage=name):
                self.write("in.png", data)
                run = self.zelkimg("resize", "in.png", "out.rgb", "--size", "%dx%d" % (self.W, self.H),
                                   "--nearest", status=FAILED)
                self.assert_one_line_error(run, "in.png", "PNG", words)
                self.assert_folder(["in.png"])
                run = self.zelkimg("resize", "in.png", "out.rgb", "--size", "%dx%d" % (self.W, self.H),
                                   "--nearest", "--lenient")
                self.assertIn("in.png: ", run.stderr)
                self.assertIn(words, run.stderr)
                self.assertIn("(--lenient)", run.stderr)
                out = self.read("out.rgb")
                if rows is None:  # some rows, then black
                    rows = next(y for y in range(self.H + 1)
                                if y == self.H or out[y * row:(y + 1) * row] != self.rgb[y * row:(y + 1) * row])
                    self.assertGreater(rows, 0)
                self.assertEqual(out[:rows * row], self.rgb[:rows * row])
                self.assertEqual(out[rows * row:], bytes(len(out) - rows * row))
                os.remove(self.path("out.rgb"))
