"""What zelkimg does beyond a single library call: limited-range input
spread to full scale (against its own table and against ffmpeg), fitted and
percentage sizes, antialiased reductions (against a box reference),
batches of files, threads over files and frames, --quiet and --version."""
import os
import subprocess
import unittest
import zlib

import numpy

import png_codec
import zelk_library
from cli_case import ZELKIMG, CliCase, i420_frame_bytes, random_bytes, y4m_clip

FAILED, USAGE = 1, 2


def limited_to_full_tables():
    """Y' = round((Y - 16) * 255 / 219), C' = 128 + round((C - 128) * 255 / 224),
    halves away from the midpoint, clamped: written out here from the
    formula, in exact integers."""
    def rounded(offset, span):
        magnitude = (2 * abs(offset) * 255 + span) // (2 * span)
        return -magnitude if offset < 0 else magnitude
    clamp = lambda v: max(0, min(255, v))
    return (bytes(clamp(rounded(i - 16, 219)) for i in range(256)),
            bytes(clamp(128 + rounded(i - 128, 224)) for i in range(256)))


def as_samples(data):
    if isinstance(data, (bytes, bytearray)):
        return numpy.frombuffer(data, numpy.uint8).astype(float)
    return numpy.asarray(data, float).reshape(-1)


def psnr(a, b):
    error = numpy.mean((as_samples(a) - as_samples(b)) ** 2)
    return float("inf") if error == 0 else 10 * numpy.log10(255.0 ** 2 / error)


def rgb_array(data, width, height):
    return numpy.frombuffer(data, numpy.uint8).reshape(height, width, 3)


def encode_png_fast(pixels):
    """An 8-bit RGB PNG of a (height, width, 3) array, quickly enough for 4K."""
    height, width, _ = pixels.shape
    rows = numpy.zeros((height, 3 * width + 1), numpy.uint8)
    rows[:, 1:] = pixels.reshape(height, 3 * width)
    header = png_codec.struct.pack(">IIBBBBB", width, height, 8, png_codec.RGB, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_codec.chunk(b"IHDR", header) +
            png_codec.chunk(b"IDAT", zlib.compress(rows.tobytes(), 1)) +
            png_codec.chunk(b"IEND", b""))


def ffmpeg(*args, stdin=None):
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y"] + list(args), input=stdin,
                          capture_output=True, check=True, timeout=120).stdout


class ColourRange(CliCase):
    W, H = 32, 16

    def frame(self):
        """Every sample value 0-255 in Y, U and V."""
        size = i420_frame_bytes(self.W, self.H)
        luma = bytes(range(256)) * 2
        u, v = bytes(range(0, 256, 2)), bytes(range(255, 0, -2))
        assert len(luma) + len(u) + len(v) == size
        return luma + u + v

    def expanded(self, frame):
        luma_table, chroma_table = limited_to_full_tables()
        luma = self.W * self.H
        return frame[:luma].translate(luma_table) + frame[luma:].translate(chroma_table)

    def test_range_chosen_by_option_then_tag_then_full(self):
        frame = self.frame()
        limited = self.expanded(frame)
        cases = [("", [], frame, True),
                 (" XCOLORRANGE=LIMITED", [], limited, False),
                 (" XCOLORRANGE=FULL", [], frame, False),
                 (" XCOLORRANGE=LIMITED", ["--range", "full"], frame, False),
                 (" XCOLORRANGE=FULL", ["--range", "limited"], limited, False),
                 ("", ["--range", "limited"], limited, False),
                 (" XCOLORRANGE=STUDIO", [], frame, True)]
        for tag, option, source, noted in cases:
            for order in ("rgb", "bgr"):
                with self.subTest(tag=tag, option=option, order=order):
                    header = "YUV4MPEG2 W%d H%d F25:1 C420jpeg%s\n" % (self.W, self.H, tag)
                    self.write("clip.y4m", header.encode() + b"FRAME\n" + frame)
                    run = self.zelkimg("convert", "clip.y4m", "out." + order, *option)
                    self.assertEqual(self.read("out." + order),
                                     zelk_library.convert_i420(source, self.W, self.H, order))
                    self.assertEqual(run.stderr.count("note:"), 1 if noted else 0, run.stderr)
                    if noted:
                        self.assertIn("full range", run.stderr)

    def test_table_end_points(self):
        luma, chroma = limited_to_full_tables()
        self.assertEqual((luma[16], luma[235], luma[0], luma[255]), (0, 255, 0, 255))
        self.assertEqual((chroma[16], chroma[128], chroma[240]), (0, 128, 255))
        frame = bytes([16, 235, 126, 128] * 8 * 16) + bytes([128] * 2 * 8 * 16)
        self.write("grey.yuv", frame)
        self.zelkimg("convert", "grey.yuv", "out.rgb", "--size", "32x16", "--range", "limited")
        row = rgb_array(self.read("out.rgb"), 32, 16)[0, :4, 0].tolist()
        self.assertEqual(row, [0, 255, 128, 130])

    def test_unknown_range_is_a_usage_error(self):
        self.write("clip.y4m", y4m_clip(4, 4, 1)[0])
        run = self.zelkimg("convert", "clip.y4m", "out.png", "--range", "studio", status=USAGE)
        self.assertIn("studio", run.stderr)
        self.assert_folder(["clip.y4m"])

    def ffmpeg_case(self, filters):
        """PSNR against ffmpeg's own conversion of colour bars, tagged limited
        by ffmpeg itself, with the tag (limited) and with --range full."""
        ffmpeg("-f", "lavfi", "-i", "smptehdbars=size=320x240:rate=25", "-vf", filters,
               "-frames:v", "1", "-pix_fmt", "yuv420p", "-color_range", "tv",
               "-f", "yuv4mpegpipe", self.path("clip.y4m"))
        with open(self.path("clip.y4m"), "rb") as f:
            self.assertIn(b"XCOLORRANGE=LIMITED", f.readline())
        reference = ffmpeg("-i", self.path("clip.y4m"), "-f", "rawvideo", "-pix_fmt", "rgb24", "-")
        self.zelkimg("convert", "clip.y4m", "tagged.rgb")
        self.zelkimg("convert", "clip.y4m", "as-stored.rgb", "--range", "full")
        return (psnr(self.read("tagged.rgb"), reference),
                psnr(self.read("as-stored.rgb"), reference))

    def test_against_ffmpeg_on_greys(self):
        # Greys meet ffmpeg's BT.601 conversion almost exactly once the range
        # is right; as stored they are washed out.
        tagged, as_stored = self.ffmpeg_case("hue=s=0")
        print("greys: tagged %.1f dB, as stored %.1f dB" % (tagged, as_stored))
        self.assertGreater(tagged, 45, (tagged, as_stored))
        self.assertLess(as_stored, 30, (tagged, as_stored))

    def test_against_ffmpeg_on_colour_bars(self):
        # The library's colour factors are not BT.601 YCbCr, so saturated
        # bars stay apart; the range still takes several dB off the error.
        tagged, as_stored = self.ffmpeg_case("null")
        print("bars: tagged %.1f dB, as stored %.1f dB" % (tagged, as_stored))
        self.assertGreater(tagged, as_stored + 3, (tagged, as_stored))
        self.assertGreater(tagged, 27, (tagged, as_stored))


class FittedSizes(CliCase):
    def resized_size(self, width, height, *size_args):
        rgb = random_bytes(3 * width * height, seed=width + 7 * height)
        self.write("in.png", png_codec.encode_rgb(width, height, rgb))
        self.zelkimg("resize", "in.png", "out.png", "--nearest", *size_args)
        w, h, pixels = png_codec.decode_rgb(self.read("out.png"))
        self.assertEqual(pixels, zelk_library.resize(rgb, width, height, w, h, nearest=True))
        return w, h

    def test_fit_and_percentages(self):
        cases = [((72, 48), ["--fit", "30x30"], (30, 20)),     # width binds
                 ((48, 72), ["--fit", "30x30"], (20, 30)),     # height binds
                 ((72, 47), ["--fit", "384x216"], (331, 216)),  # 72*216/47 = 330.9, enlarged
                 ((72, 47), ["--fit", "10x1000"], (10, 7)),    # 47*10/72 = 6.5 rounds up
                 ((37, 23), ["--size", "50%"], (19, 12)),      # 18.5 and 11.5 round up
                 ((37, 23), ["--size", "50%x25%"], (19, 6)),
                 ((40, 20), ["--size", "12.5%x"], (5, 3)),     # height by the aspect: 2.5
                 ((40, 20), ["--size", "x200%"], (80, 40)),
                 ((40, 20), ["--size", "10x50%"], (10, 10)),
                 ((40, 20), ["--size", "1%"], (1, 1))]         # never below one pixel
        for (w, h), args, expected in cases:
            with self.subTest(size=(w, h), args=args):
                self.assertEqual(self.resized_size(w, h, *args), expected)

    def test_bad_sizes(self):
        self.write("in.png", png_codec.encode_rgb(4, 4, bytes(48)))
        cases = [["--size", "0%"], ["--size", "50%%"], ["--size", "%"], ["--size", "5.x5"],
                 ["--size", "1.5x2"], ["--fit", "50%x50%"], ["--fit", "100x"],
                 ["--fit", "4x4", "--size", "4x4"], [], ["--size", "4x4", "--antialias",
                                                         "--no-antialias"]]
        for args in cases:
            with self.subTest(args=args):
                self.zelkimg("resize", "in.png", "out.png", *args, status=USAGE)
        self.assert_folder(["in.png"])


class Antialiasing(CliCase):
    def test_large_reduction_against_a_box_reference(self):
        # A zone plate: rings whose frequency rises to near the source's
        # limit, which two-tap sampling at every eighth pixel folds back.
        w, h, tw, th = 3840, 2160, 480, 270
        y, x = numpy.mgrid[0:h, 0:w].astype(numpy.float64)
        r2 = (x - w / 2) ** 2 + (y - h / 2) ** 2
        plate = 127.5 + 127.5 * numpy.cos(numpy.pi * r2 / (2.2 * w))
        source = numpy.stack([plate, plate[::-1], plate[:, ::-1]], -1).round().astype(numpy.uint8)
        self.write("in.png", encode_png_fast(source))
        reference = source.reshape(th, 8, tw, 8, 3).astype(float).mean(axis=(1, 3))

        self.zelkimg("resize", "in.png", "soft.png", "--size", "%dx%d" % (tw, th))
        self.zelkimg("resize", "in.png", "plain.png", "--size", "%dx%d" % (tw, th),
                     "--no-antialias")
        soft = png_codec.decode_rgb(self.read("soft.png"))[2]
        plain = png_codec.decode_rgb(self.read("plain.png"))[2]
        self.assertEqual(plain, zelk_library.resize(source.tobytes(), w, h, tw, th,
                                                    nearest=False))
        soft_db = psnr(rgb_array(soft, tw, th), reference)
        plain_db = psnr(rgb_array(plain, tw, th), reference)
        self.assertGreaterEqual(soft_db, 40, (soft_db, plain_db))
        print("antialias %.1f dB, plain %.1f dB" % (soft_db, plain_db))
        self.assertLess(plain_db, 30, (soft_db, plain_db))

    def test_no_halving_within_two_times_and_for_nearest(self):
        rgb = random_bytes(3 * 40 * 30, seed=5)
        self.write("in.png", png_codec.encode_rgb(40, 30, rgb))
        for size, args, nearest in (("20x15", [], False), ("5x4", ["--nearest"], True)):
            with self.subTest(size=size):
                self.zelkimg("resize", "in.png", "out.png", "--size", size, *args)
                w, h, pixels = png_codec.decode_rgb(self.read("out.png"))
                self.assertEqual(pixels, zelk_library.resize(rgb, 40, 30, w, h, nearest=nearest))
        self.zelkimg("resize", "in.png", "out.png", "--size", "4x4", "--nearest", "--antialias",
                     status=USAGE)


class Batches(CliCase):
    SIZES = [(37, 23), (64, 48), (9, 9), (20, 31), (50, 2)]

    def inputs(self):
        names, expected = [], {}
        for i, (w, h) in enumerate(self.SIZES):
            rgb = random_bytes(3 * w * h, seed=300 + i)
            name = "in%d.png" % i
            self.write(name, png_codec.encode_rgb(w, h, rgb))
            names.append(name)
            tw, th = 16, max(1, (2 * 16 * h + w) // (2 * w))
            expected[name] = zelk_library.resize_antialiased(rgb, w, h, tw, th)
        return names, expected

    def test_threads_give_the_same_files(self):
        names, expected = self.inputs()
        for threads in ("1", "3", "8"):
            with self.subTest(threads=threads):
                self.zelkimg("resize", *names, "--out-dir", "out" + threads, "--size", "16x",
                             "--threads", threads)
                for name in names:
                    _, _, pixels = png_codec.decode_rgb(self.read("out%s/%s" % (threads, name)))
                    self.assertEqual(pixels, expected[name], name)

    def test_a_failing_file_does_not_stop_the_others(self):
        names, expected = self.inputs()
        self.write("broken.png", b"\x89PNG\r\n\x1a\n" + bytes(20))
        batch = names[:2] + ["broken.png", "missing.png"] + names[2:]
        run = self.zelkimg("resize", *batch, "--out-dir", "out", "--size", "16x", "--threads", "2",
                           status=FAILED)
        self.assertIn("broken.png", run.stderr)
        self.assertIn("missing.png", run.stderr)
        self.assertIn("2 of %d files failed" % len(batch), run.stderr)
        self.assertEqual(sorted(os.listdir(self.path("out"))), sorted(names))
        for name in names:
            self.assertEqual(png_codec.decode_rgb(self.read("out/" + name))[2], expected[name])

    def test_batch_usage_errors(self):
        names, _ = self.inputs()
        os.mkdir(self.path("sub"))
        self.write("sub/in0.png", self.read("in0.png"))
        for args in ([names[0], "sub/in0.png", "--out-dir", "out", "--size", "4x4"],
                     ["--out-dir", "out", "--size", "4x4"],
                     names + ["--size", "4x4"],
                     [names[0], "--out-dir", "out", "--size", "4x4", "--threads", "0"]):
            with self.subTest(args=args):
                self.zelkimg("resize", *args, status=USAGE)
        self.assertFalse(os.path.exists(self.path("out")))


class ConvertThreads(CliCase):
    W, H = 34, 18

    def clip(self):
        clip, payloads = y4m_clip(self.W, self.H, 11, " C420jpeg XCOLORRANGE=FULL")
        self.write("clip.y4m", clip)
        return payloads

    def test_frame_files_are_the_same_on_any_number_of_threads(self):
        payloads = self.clip()
        expected = [zelk_library.convert_i420(p, self.W, self.H, "rgb") for p in payloads]
        for threads in ("1", "2", "5", "16"):
            with self.subTest(threads=threads):
                folder = "png" + threads
                os.mkdir(self.path(folder))
                self.zelkimg("convert", "clip.y4m", folder + "/f.png", "--frames", "1-9",
                             "--threads", threads)
                self.assertEqual(sorted(os.listdir(self.path(folder))),
                                 ["f_%04d.png" % i for i in range(1, 10)])
                for i in range(1, 10):
                    pixels = png_codec.decode_rgb(self.read("%s/f_%04d.png" % (folder, i)))[2]
                    self.assertEqual(pixels, expected[i])

    def test_streams_keep_the_frame_order_on_any_number_of_threads(self):
        payloads = self.clip()
        expected = b"".join(zelk_library.convert_i420(p, self.W, self.H, "bgr")
                            for p in payloads[2:])
        for threads in ("1", "3", "16"):
            with self.subTest(threads=threads, output="file"):
                self.zelkimg("convert", "clip.y4m", "all%s.bgr" % threads, "--frames", "2-",
                             "--threads", threads)
                self.assertEqual(self.read("all%s.bgr" % threads), expected)
            with self.subTest(threads=threads, output="stdout"):
                run = subprocess.run([ZELKIMG, "convert", "clip.y4m", "-", "--format",
                                      "bgr", "--frames", "2-", "--threads", threads],
                                     cwd=self.dir, capture_output=True, timeout=60)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertEqual(run.stdout, expected)

    def test_a_truncated_clip_fails_after_its_whole_frames(self):
        clip, payloads = y4m_clip(16, 8, 6, " XCOLORRANGE=FULL")
        self.write("clip.y4m", clip[:-10])
        run = self.zelkimg("convert", "clip.y4m", "f_%04d.rgb", "--threads", "4", status=FAILED)
        self.assert_one_line_error(run, "clip.y4m", "truncated")
        for i in range(5):
            self.assertEqual(self.read("f_%04d.rgb" % i),
                             zelk_library.convert_i420(payloads[i], 16, 8, "rgb"))
        self.assert_folder(["clip.y4m"] + ["f_%04d.rgb" % i for i in range(5)])


class QuietAndVersion(CliCase):
    def test_version_on_every_command(self):
        line = "zelkimg with ZelkImageUtils %s\n" % zelk_library.version()
        for args in (["--version"], ["resize", "--version"], ["convert", "--version"],
                     ["info", "--version"], ["bench", "--version"]):
            with self.subTest(args=args):
                run = self.zelkimg(*args)
                self.assertEqual((run.stdout, run.stderr), (line, ""))

    def test_quiet_keeps_errors_only(self):
        self.write("clip.y4m", y4m_clip(5, 4, 2)[0])  # untagged and odd: two notes
        noisy = self.zelkimg("convert", "clip.y4m", "a.png")
        self.assertEqual(noisy.stderr.count("note:"), 2, noisy.stderr)
        for flag in ("-q", "--quiet"):
            with self.subTest(flag=flag):
                run = self.zelkimg("convert", "clip.y4m", "b.png", flag)
                self.assertEqual(run.stderr, "")
                self.assertEqual(self.read("b_0001.png"), self.read("a_0001.png"))
        self.write("grey.png", png_codec.encode([[(7,)] * 3] * 3, color_type=png_codec.GREY))
        self.assertEqual(self.zelkimg("resize", "grey.png", "o.png", "--size", "2x2",
                                      "--quiet").stderr, "")
        run = self.zelkimg("resize", "missing.png", "o2.png", "--size", "2x2", "-q", status=FAILED)
        self.assert_one_line_error(run, "missing.png")


if __name__ == "__main__":
    unittest.main()
