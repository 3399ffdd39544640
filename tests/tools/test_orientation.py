"""EXIF orientation: a real JPEG (made by ffmpeg) given each Orientation
value in an APP1 segment patched in, and PNG files with an eXIf chunk
before or after the image data; each result against the same turn done in
numpy, then the library's resize; the turn within the memory budget. And
what `info` says about a file."""
import os
import struct
import unittest
import zlib

import numpy

import png_codec
import zelk_library
from cli_case import CliCase, random_bytes, y4m_clip
from media_tools import ffmpeg, need_ffmpeg

FAILED, USAGE = 1, 2
W, H = 64, 48  # stored size, not square so that every turn shows


def tiff(orientation, big_endian, value_type=3, count=1, extra_entries=True):
    """A TIFF structure whose first directory holds Orientation, after an
    ASCII Make entry whose text lies outside the directory."""
    order = ">" if big_endian else "<"
    entries = []
    if extra_entries:
        entries.append(struct.pack(order + "HHII", 0x010F, 2, 6, 8 + 2 + 2 * 12 + 4))
    entries.append(struct.pack(order + "HHIHH", 0x0112, value_type, count, orientation, 0))
    directory = struct.pack(order + "H", len(entries)) + b"".join(entries) + struct.pack(
        order + "I", 0)
    head = (b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8)
    return head + directory + (b"Maker\0" if extra_entries else b"")


def with_app1(jpeg, payload):
    """The JPEG with an APP1 segment right after its start marker."""
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + jpeg[2:]


def exif_jpeg(jpeg, orientation, big_endian=False):
    return with_app1(jpeg, b"Exif\0\0" + tiff(orientation, big_endian))


def shown(pixels, orientation):
    """The stored (height, width, 3) pixels as the Orientation value shows them."""
    turns = {1: lambda a: a, 2: lambda a: a[:, ::-1], 3: lambda a: a[::-1, ::-1],
             4: lambda a: a[::-1], 5: lambda a: a.transpose(1, 0, 2),
             6: lambda a: numpy.rot90(a, -1), 7: lambda a: numpy.rot90(a, -1)[::-1],
             8: lambda a: numpy.rot90(a, 1)}
    return numpy.ascontiguousarray(turns[orientation](pixels))


class Orientation(CliCase):
    def setUp(self):
        super().setUp()
        need_ffmpeg(self)
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=%dx%d" % (W, H), "-frames:v", "1",
               "-pix_fmt", "yuvj444p", "-q:v", "2", "-y", self.path("plain.jpg"))
        self.jpeg = self.read("plain.jpg")
        # The stored pixels as zelkimg decodes them: a same-size nearest resize.
        self.zelkimg("resize", "plain.jpg", "stored.rgb", "--size", "%dx%d" % (W, H), "--nearest")
        self.stored = numpy.frombuffer(self.read("stored.rgb"), numpy.uint8).reshape(H, W, 3)

    def resized(self, name, *args):
        """zelkimg's bilinear resize to fit 40x40, as (width, height, bytes)."""
        self.zelkimg("resize", name, "out.png", "--fit", "40x40", *args)
        return png_codec.decode_rgb(self.read("out.png"))

    def expected(self, pixels):
        height, width, _ = pixels.shape
        tw, th = (40, 30) if width > height else (30, 40)
        return tw, th, zelk_library.resize_antialiased(pixels.tobytes(), width, height, tw, th)

    def test_every_value_in_both_byte_orders(self):
        for orientation in range(1, 9):
            for big_endian in (False, True):
                with self.subTest(orientation=orientation, big_endian=big_endian):
                    self.write("in.jpg", exif_jpeg(self.jpeg, orientation, big_endian))
                    self.assertEqual(self.resized("in.jpg"),
                                     self.expected(shown(self.stored, orientation)))
                    # The output carries no orientation of its own.
                    self.zelkimg("resize", "in.jpg", "out.jpg", "--fit", "40x40")
                    self.assertNotIn(b"Exif\0\0", self.read("out.jpg"))

    def test_no_autorotate_keeps_the_stored_layout(self):
        self.write("in.jpg", exif_jpeg(self.jpeg, 6))
        self.assertEqual(self.resized("in.jpg", "--no-autorotate"), self.expected(self.stored))
        # Sizes refer to the picture as shown: 64x48 turned is 48 wide.
        self.zelkimg("resize", "in.jpg", "half.rgb", "--size", "50%x")
        self.assertEqual(len(self.read("half.rgb")), 24 * 32 * 3)

    def test_png_exif_before_or_after_the_image_data(self):
        png = png_codec.encode_rgb(W, H, self.stored.tobytes())
        ihdr_end, iend = 33, len(png) - 12
        for orientation in (3, 6, 7):
            for where in ("before", "after"):
                with self.subTest(orientation=orientation, where=where):
                    chunk = png_codec.chunk(b"eXIf", tiff(orientation, big_endian=True))
                    at = ihdr_end if where == "before" else iend
                    self.write("in.png", png[:at] + chunk + png[at:])
                    self.assertEqual(self.resized("in.png"),
                                     self.expected(shown(self.stored, orientation)))

    def test_unusable_exif_changes_nothing(self):
        good = tiff(6, big_endian=False)
        cases = {"value 9": tiff(9, False), "value 0": tiff(0, False),
                 "a LONG": tiff(6, False, value_type=4),
                 "two values": tiff(6, False, count=2),
                 "cut inside the directory": good[:20],
                 "no byte order": b"XX" + good[2:],
                 "directory past the end": good[:4] + struct.pack("<I", 4000) + good[8:]}
        expected = self.expected(self.stored)
        for name, payload in cases.items():
            with self.subTest(case=name):
                self.write("in.jpg", with_app1(self.jpeg, b"Exif\0\0" + payload))
                self.assertEqual(self.resized("in.jpg"), expected)
        # An APP1 that is not EXIF (XMP) is not read as one.
        self.write("in.jpg", with_app1(self.jpeg, b"http://ns.adobe.com/xap/1.0/\0" + good))
        self.assertEqual(self.resized("in.jpg"), expected)

    def test_the_turned_picture_is_held_against_the_memory_budget(self):
        # 512x384: 576 KiB of RGB, which libpng decodes with 72 KiB beside
        # it; turned, two pictures (1152 KiB) exist at once.
        width, height = 512, 384
        rgb = random_bytes(3 * width * height, seed=7)
        png = png_codec.encode_rgb(width, height, rgb)
        stored = numpy.frombuffer(rgb, numpy.uint8).reshape(height, width, 3)
        for orientation in (2, 6):
            with self.subTest(orientation=orientation):
                self.write("in.png", png[:33] + png_codec.chunk(b"eXIf", tiff(orientation, True)) +
                           png[33:])
                run = self.zelkimg("resize", "in.png", "out.rgb", "--size", "100%", "--nearest",
                                   "--max-memory", "1000K", status=FAILED)
                self.assertIn("in.png: turning the 512x384 picture upright needs 1 MiB, over the "
                              "memory budget of 1024000 bytes (--max-memory raises it)", run.stderr)
                self.assertFalse(os.path.exists(self.path("out.rgb")))
                self.zelkimg("resize", "in.png", "out.rgb", "--size", "100%", "--nearest",
                             "--max-memory", "1000K", "--no-autorotate")
                self.assertEqual(self.read("out.rgb"), rgb)
                self.zelkimg("resize", "in.png", "out.rgb", "--size", "100%", "--nearest",
                             "--max-memory", "1200K")
                self.assertEqual(self.read("out.rgb"), shown(stored, orientation).tobytes())
                os.remove(self.path("out.rgb"))


class Info(CliCase):
    def test_pictures_and_clips(self):
        need_ffmpeg(self)
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=%dx%d" % (W, H), "-frames:v", "1",
               "-y", self.path("plain.jpg"))
        self.write("turned.jpg", exif_jpeg(self.read("plain.jpg"), 6))
        grey = png_codec.encode([[(9,)] * 5] * 3, color_type=png_codec.GREY)
        self.write("grey.png", grey[:33] + png_codec.chunk(b"gAMA", struct.pack(">I", 100000)) +
                   grey[33:])
        self.write("clip.y4m", y4m_clip(8, 6, 3, " F25:1 Ip C420jpeg XCOLORRANGE=LIMITED")[0])
        run = self.zelkimg("info", "turned.jpg", "grey.png", "clip.y4m")
        text = run.stdout
        self.assertIn("turned.jpg: JPEG\n", text)
        self.assertRegex(text, r"stored size: +64x48\n")
        self.assertRegex(text, r"orientation: +6, rotated 90 degrees clockwise: shown 48x64\n")
        self.assertIn("grey.png: PNG\n", text)
        self.assertRegex(text, r"orientation: +none given\n")
        self.assertRegex(text, r"read as 8-bit RGB: +grey converted to RGB\n")
        self.assertRegex(text, r"colour information: +gamma 1.00000")
        self.assertIn("clip.y4m: y4m", text)
        self.assertRegex(text, r"frame size: +8x6\n")
        self.assertRegex(text, r"frames: +3\n")
        self.assertRegex(text, r"range: +LIMITED \(XCOLORRANGE\)\n")
        self.assertEqual(run.stderr, "")

    def test_pictures_are_read_with_the_limits_of_resize(self):
        width, height = 64, 48
        rgb = random_bytes(3 * width * height, seed=3)
        good = png_codec.encode_rgb(width, height, rgb)
        at = good.index(b"IDAT") - 4
        rows = zlib.compress(zlib.decompress(good[at + 8:good.index(b"IEND") - 8])[:(3 * width + 1) * 10])
        self.write("few-rows.png", good[:at] + png_codec.chunk(b"IDAT", rows) + good[-12:])
        self.write("good.png", good)
        run = self.zelkimg("info", "few-rows.png", status=FAILED)
        self.assertIn("few-rows.png: corrupt or truncated PNG (Not enough image data)", run.stderr)
        run = self.zelkimg("info", "few-rows.png", "--lenient")
        self.assertRegex(run.stdout, r"damage: +corrupt or truncated PNG \(Not enough image data\); "
                                     r"rows 10 to 47 are black\n")
        self.assertNotIn("damage:", self.zelkimg("info", "good.png", "--lenient").stdout)
        run = self.zelkimg("info", "good.png", "--max-memory", "64K", status=FAILED)
        self.assertIn("over the memory budget of 65536 bytes", run.stderr)
        run = self.zelkimg("info", "good.png", "--max-pixels", "3071", status=FAILED)
        self.assertIn("over the limit of 3071", run.stderr)

    def test_a_bad_file_does_not_stop_the_others(self):
        self.write("good.png", png_codec.encode_rgb(2, 2, random_bytes(12, seed=1)))
        self.write("bad.png", b"not a picture")
        run = self.zelkimg("info", "bad.png", "missing.png", "good.png", status=FAILED)
        self.assertIn("good.png: PNG", run.stdout)
        self.assertIn("bad.png", run.stderr)
        self.assertIn("missing.png", run.stderr)
        self.assertFalse(os.path.exists(self.path("-")))


if __name__ == "__main__":
    unittest.main()
