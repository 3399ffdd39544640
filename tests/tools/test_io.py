"""Input and output as image and video tools use them: the format from the
output name, JPEG in and out (checked by another decoder), standard input
and output in pipes with ffmpeg, and frame name patterns."""
import os
import signal
import subprocess
import unittest

import media_tools
import png_codec
import zelk_library
from cli_case import ZELKIMG, CliCase, random_bytes, y4m_clip
from media_tools import ffmpeg, need_ffmpeg, psnr

FAILED, USAGE = 1, 2


def smooth_rgb(width, height):
    """Gradients in three directions: what JPEG keeps well, even with 4:2:0 chroma."""
    return bytes(v for y in range(height) for x in range(width)
                 for v in (x * 255 // (width - 1), y * 255 // (height - 1),
                           (x + y) * 255 // (width + height - 2)))


class OutputFormats(CliCase):
    def setUp(self):
        super().setUp()
        self.rgb = random_bytes(3 * 12 * 8, seed=21)
        self.write("in.png", png_codec.encode_rgb(12, 8, self.rgb))
        self.clip, frames = y4m_clip(12, 8, 1)
        self.frame = frames[0]
        self.write("clip.y4m", self.clip)

    def test_the_name_picks_the_format(self):
        bgr = b"".join(self.rgb[i:i + 3][::-1] for i in range(0, len(self.rgb), 3))
        for name, check in (("o.png", lambda d: png_codec.decode_rgb(d)[2] == self.rgb),
                            ("o.PNG", lambda d: d[:8] == b"\x89PNG\r\n\x1a\n"),
                            ("o.jpg", lambda d: d[:3] == b"\xff\xd8\xff"),
                            ("o.jpeg", lambda d: d[:3] == b"\xff\xd8\xff"),
                            ("o.rgb", lambda d: d == self.rgb),
                            ("o.bgr", lambda d: d == bgr)):
            with self.subTest(output=name):
                self.zelkimg("resize", "in.png", name, "--size", "12x8", "--nearest")
                self.assertTrue(check(self.read(name)))
                os.remove(self.path(name))
        self.zelkimg("resize", "in.png", "o.raw", "--size", "12x8", "--nearest", "--format", "bgr")
        self.assertEqual(self.read("o.raw"), bgr)
        expected = zelk_library.convert_i420(self.frame, 12, 8, "bgr")
        self.zelkimg("convert", "clip.y4m", "c.bin", "--format", "bgr")
        self.assertEqual(self.read("c.bin"), expected)

    def test_unknown_or_contradicting_names_are_usage_errors(self):
        cases = [(["o.raw"], "format"), (["o"], "format"), (["o.y4m"], "y4m"),
                 (["o.tiff"], "format"), (["o.png", "--format", "bgr"], "--format"),
                 (["o.jpg", "--format", "png"], "--format"), (["o.rgb", "--format", "bgr"], "--format"),
                 (["o.y4m", "--format", "rgb"], "y4m"), (["o.png", "--format", "gif"], "gif"),
                 (["o.png", "--quality", "80"], "JPEG"), (["o.jpg", "--quality", "0"], "quality"),
                 (["o.jpg", "--quality", "101"], "quality"), (["o.jpg", "--quality", "x"], "quality")]
        for tail, word in cases:
            for command in ("resize", "convert"):
                with self.subTest(command=command, args=tail):
                    source = ["in.png", tail[0], "--size", "4x4"] if command == "resize" else \
                        ["clip.y4m", tail[0]]
                    run = self.zelkimg(command, *source, *tail[1:], status=USAGE)
                    self.assertIn(word, run.stderr.splitlines()[0])
                    self.assert_folder(["in.png", "clip.y4m"])


class Jpeg(CliCase):
    W, H = 64, 48

    def test_written_jpeg_reads_back_in_ffmpeg_and_quality_counts(self):
        need_ffmpeg(self)
        rgb = smooth_rgb(self.W, self.H)
        self.write("in.png", png_codec.encode_rgb(self.W, self.H, rgb))
        expected = zelk_library.resize(rgb, self.W, self.H, self.W, self.H, nearest=True)
        scores = {}
        for quality in ("20", "95"):
            name = "q%s.jpg" % quality
            self.zelkimg("resize", "in.png", name, "--size", "%dx%d" % (self.W, self.H),
                         "--nearest", "--quality", quality)
            scores[quality] = psnr(media_tools.decode_rgb24(self.path(name)), expected)
        self.assertGreater(scores["95"], 38, scores)
        self.assertGreater(scores["95"], scores["20"] + 5, scores)
        self.assertLess(os.path.getsize(self.path("q20.jpg")), os.path.getsize(self.path("q95.jpg")))
        # Frames too: the library's conversion, then JPEG.
        y4m = media_tools.test_video_y4m(64, 48, 1)
        frame = media_tools.y4m_payloads(y4m)[2][0]
        self.write("clip.y4m", y4m)
        self.zelkimg("convert", "clip.y4m", "frame.jpeg", "--quality", "100")
        converted = zelk_library.convert_i420(frame, 64, 48, "rgb")
        self.assertGreater(psnr(media_tools.decode_rgb24(self.path("frame.jpeg")), converted), 30)

    def test_jpeg_input_decodes_as_ffmpeg_decodes_it(self):
        need_ffmpeg(self)
        rgb = smooth_rgb(self.W, self.H)
        self.write("in.png", png_codec.encode_rgb(self.W, self.H, rgb))
        # Full-resolution chroma, so that only the decoders' arithmetic differs.
        for pix_fmt, least in (("yuvj444p", 55), ("yuvj420p", 38)):
            with self.subTest(pix_fmt=pix_fmt):
                ffmpeg("-i", self.path("in.png"), "-pix_fmt", pix_fmt, "-q:v", "2", "-y",
                       self.path("in.jpg"))
                theirs = media_tools.decode_rgb24(self.path("in.jpg"))
                run = self.zelkimg("resize", "in.jpg", "out.rgb", "--nearest", "--size",
                                   "%dx%d" % (self.W, self.H))
                ours = self.read("out.rgb")
                self.assertGreater(psnr(ours, theirs), least)
                self.assertEqual(run.stderr, "")
                # From standard input too, the same bytes.
                with open(self.path("in.jpg"), "rb") as source:
                    piped = subprocess.run([ZELKIMG, "resize", "-", "-", "--format", "rgb",
                                            "--nearest", "--size", "%dx%d" % (self.W, self.H)],
                                           stdin=source, capture_output=True, timeout=60)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                self.assertEqual(piped.stdout, ours)

    def test_truncated_and_corrupt_jpeg(self):
        self.write("in.png", png_codec.encode_rgb(self.W, self.H, smooth_rgb(self.W, self.H)))
        self.zelkimg("resize", "in.png", "good.jpg", "--size", "%dx%d" % (self.W, self.H))
        good = self.read("good.jpg")
        for name, data in (("cut.jpg", good[:len(good) // 2]), ("head.jpg", good[:30]),
                           ("soi.jpg", good[:3])):
            with self.subTest(name=name):
                self.write(name, data)
                self.write("old.png", b"old")
                run = self.zelkimg("resize", name, "old.png", "--size", "4x4", status=FAILED)
                self.assert_one_line_error(run, name, "JPEG")
                self.assertEqual(self.read("old.png"), b"old")
                os.remove(self.path(name))
        self.assert_folder(["in.png", "good.jpg", "old.png"])


class Pipes(CliCase):
    def test_ffmpeg_to_zelkimg_to_ffmpeg(self):
        """ffmpeg -f yuv4mpegpipe - | zelkimg convert - - --format rgb | ffmpeg -f rawvideo ..."""
        need_ffmpeg(self)
        width, height, count = 48, 32, 6
        y4m = media_tools.test_video_y4m(width, height, count)
        _, _, frames = media_tools.y4m_payloads(y4m)
        self.assertEqual(len(frames), count)
        expected = b"".join(zelk_library.convert_i420(f, width, height, "rgb") for f in frames)
        produce = subprocess.Popen([media_tools.FFMPEG, "-v", "error", "-nostdin", "-f", "lavfi",
                                    "-i", "testsrc2=s=%dx%d:r=25" % (width, height), "-frames:v",
                                    str(count), "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "-"],
                                   stdout=subprocess.PIPE)
        convert = subprocess.Popen([ZELKIMG, "convert", "-", "-", "--format", "rgb"],
                                   stdin=produce.stdout, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        produce.stdout.close()
        consume = subprocess.Popen([media_tools.FFMPEG, "-v", "error", "-f", "rawvideo", "-pix_fmt",
                                    "rgb24", "-s", "%dx%d" % (width, height), "-i", "-", "-f",
                                    "rawvideo", "-pix_fmt", "rgb24", "-"],
                                   stdin=convert.stdout, stdout=subprocess.PIPE)
        convert.stdout.close()
        result = consume.communicate(timeout=120)[0]
        self.assertEqual(produce.wait(timeout=60), 0)
        self.assertEqual(convert.wait(timeout=60), 0, convert.stderr.read())
        self.assertEqual(consume.returncode, 0)
        self.assertEqual(len(result), len(expected))
        self.assertEqual(result, expected)
        convert.stderr.close()

    def test_stdin_names_and_device_paths(self):
        clip, frames = y4m_clip(16, 8, 3)
        expected = b"".join(zelk_library.convert_i420(f, 16, 8, "bgr") for f in frames)
        for source in ("-", "/dev/stdin"):
            with self.subTest(input=source):
                # A real pipe: nothing can be sought or rewound.
                feed = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                run = subprocess.Popen([ZELKIMG, "convert", source, "out.bgr"], cwd=self.dir,
                                       stdin=feed.stdout, stderr=subprocess.PIPE)
                feed.stdout.close()
                feed.communicate(clip)
                self.assertEqual(run.wait(timeout=60), 0, run.stderr.read())
                run.stderr.close()
                self.assertEqual(self.read("out.bgr"), expected)
        # Raw I420 from a pipe, to the end of the stream when asked to.
        raw = b"".join(frames)
        run = subprocess.run([ZELKIMG, "convert", "-", "-", "--size", "16x8", "--frames", "0-",
                              "--format", "bgr"], input=raw, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, expected)

    def test_pictures_through_standard_input_and_output(self):
        rgb = random_bytes(3 * 9 * 7, seed=5)
        png = png_codec.encode_rgb(9, 7, rgb)
        expected = zelk_library.resize(rgb, 9, 7, 5, 4, nearest=False)
        run = subprocess.run([ZELKIMG, "resize", "-", "-", "--size", "5x4"], input=png,
                             capture_output=True, timeout=60, cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(png_codec.decode_rgb(run.stdout), (5, 4, expected))
        self.assertEqual(run.stderr, b"")
        self.assert_folder([])  # no file named "-"

    def test_closed_pipe_ends_quietly_with_status_1(self):
        clip, _ = y4m_clip(64, 64, 40, " C420jpeg XCOLORRANGE=FULL")  # tagged: no range note
        self.write("clip.y4m", clip)
        for fmt in ("rgb", "png"):
            with self.subTest(format=fmt):
                run = subprocess.Popen([ZELKIMG, "convert", "clip.y4m", "-", "--format", fmt,
                                        "--range", "full"],
                                       cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                run.stdout.read(1000)
                run.stdout.close()
                status = run.wait(timeout=60)
                self.assertEqual(status, FAILED)
                self.assertNotEqual(status, -signal.SIGPIPE)
                self.assertEqual(run.stderr.read(), b"")
                run.stderr.close()
        self.assert_folder(["clip.y4m"])


class FramePatterns(CliCase):
    def setUp(self):
        super().setUp()
        clip, frames = y4m_clip(10, 6, 4)
        self.write("clip.y4m", clip)
        self.expected = [zelk_library.convert_i420(f, 10, 6, "rgb") for f in frames]

    def test_patterns_number_the_frames(self):
        cases = [("f%d.rgb", [], {"f%d.rgb" % i: i for i in range(4)}),
                 ("g_%04d.rgb", ["--frames", "1-2"], {"g_0001.rgb": 1, "g_0002.rgb": 2}),
                 ("h%03d_100%%.rgb", ["--frames", "3"], {"h003_100%.rgb": 3}),
                 ("p%02d.png", ["--frames", "2-"], {"p02.png": 2, "p03.png": 3})]
        for pattern, extra, files in cases:
            with self.subTest(pattern=pattern):
                self.zelkimg("convert", "clip.y4m", pattern, *extra)
                for name, frame in files.items():
                    data = self.read(name)
                    if name.endswith(".png"):
                        data = png_codec.decode_rgb(data)[2]
                    self.assertEqual(data, self.expected[frame], name)
                self.assert_folder(["clip.y4m"] + list(files))
                for name in files:
                    os.remove(self.path(name))

    def test_a_pattern_numbers_even_a_single_frame(self):
        clip, frames = y4m_clip(10, 6, 1)
        self.write("one.y4m", clip)
        self.zelkimg("convert", "one.y4m", "s_%d.png")
        self.assert_folder(["clip.y4m", "one.y4m", "s_0.png"])

    def test_bad_patterns(self):
        os.mkdir(self.path("sub"))
        for name in ("a%s.png", "%d_%d.png", "b%.png", "c%5.png", "sub%d/x.png", "100%.png",
                     "%010d.png"):
            with self.subTest(output=name):
                run = self.zelkimg("convert", "clip.y4m", name, status=USAGE)
                self.assertIn("%", run.stderr)
        self.assert_folder(["clip.y4m", "sub"])


if __name__ == "__main__":
    unittest.main()
