"""YUV4MPEG2 headers as writers really emit them, the chroma formats that
are refused, and clips that end too early."""
import os
import unittest

import zelk_library
from cli_case import CliCase, y4m_clip

FAILED = 1


class HeaderVariants(CliCase):
    W, H = 18, 6

    def converts_like_the_library(self, header_tail, frame_header=b"FRAME\n", frames=2):
        clip, payloads = y4m_clip(self.W, self.H, frames, header_tail, frame_header)
        expected = [zelk_library.convert_i420(p, self.W, self.H, "rgb") for p in payloads]
        self.write("clip.y4m", clip)
        run = self.zelkimg("convert", "clip.y4m", "f.rgb")
        self.assertEqual(self.read("f.rgb"), b"".join(expected))
        self.assert_folder(["clip.y4m", "f.rgb"])
        return run

    def test_every_spelling_of_420(self):
        for tail in ("", " C420", " C420jpeg", " C420mpeg2", " C420paldv"):
            with self.subTest(header=tail):
                self.converts_like_the_library(tail)

    def test_rate_aspect_extensions_and_unknown_tags_are_ignored(self):
        tails = [" F30000:1001 Ip A1:1 C420jpeg XYSCSS=420JPEG",
                 " F25:1 A0:0", " A10:11 F24:1", " Xcolorrange=FULL C420mpeg2",
                 "  F25:1   Ip  ", " Zfuture=1"]
        for tail in tails:
            with self.subTest(header=tail):
                self.converts_like_the_library(tail)

    def test_interlaced_clips_convert_whole_frames_with_a_note(self):
        for field in "tbm":
            with self.subTest(interlace=field):
                run = self.converts_like_the_library(" I%s C420" % field)
                self.assertEqual(run.stderr.count("interlaced"), 1, run.stderr)
        run = self.converts_like_the_library(" Ip")
        self.assertNotIn("interlaced", run.stderr)

    def test_frame_headers_with_parameters(self):
        self.converts_like_the_library(" C420", frame_header=b"FRAME Ip XFRAME=1\n")


class RefusedFiles(CliCase):
    def test_other_chroma_formats_are_refused(self):
        for tag in ("444", "422", "411", "mono", "420p10", "444alpha"):
            with self.subTest(chroma=tag):
                self.write("clip.y4m", b"YUV4MPEG2 W8 H8 F25:1 C" + tag.encode() + b"\n" +
                           b"FRAME\n" + bytes(8 * 8 * 3))
                run = self.zelkimg("convert", "clip.y4m", "out.png", status=FAILED)
                self.assert_one_line_error(run, "clip.y4m", "C" + tag, "not supported")
                self.assert_folder(["clip.y4m"])

    def test_broken_headers(self):
        cases = [(b"YUV4MPEG2 W8 H8 C420", "does not end"),
                 (b"YUV4MPEG2 H8 C420\n", "W and H"),
                 (b"YUV4MPEG2 Wx H8\n", "width"),
                 (b"YUV4MPEG2 W0 H8\n", "0x8"),
                 (b"YUV4MPEG2 W8 H8\n", "no frames"),
                 (b"YUV4MPEG2 W8 H8\nFRAMES\n" + bytes(96), "FRAME"),
                 (b"YUV4MPEG2 W8 H8\nFRAME" + bytes(96), "header of frame 0")]
        for data, words in cases:
            with self.subTest(header=data[:30]):
                self.write("clip.y4m", data)
                run = self.zelkimg("convert", "clip.y4m", "out.png", status=FAILED)
                self.assert_one_line_error(run, "clip.y4m", words)
                self.assert_folder(["clip.y4m"])


class TruncatedClips(CliCase):
    def test_truncated_in_the_first_frame(self):
        clip, _ = y4m_clip(8, 8, 1)
        self.write("clip.y4m", clip[:-10])
        run = self.zelkimg("convert", "clip.y4m", "out.png", status=FAILED)
        self.assert_one_line_error(run, "clip.y4m", "truncated", "frame 0", "86 of 96 bytes")
        self.assert_folder(["clip.y4m"])

    def test_truncated_later_keeps_the_whole_frames(self):
        clip, payloads = y4m_clip(8, 8, 3)
        expected = [zelk_library.convert_i420(p, 8, 8, "rgb") for p in payloads[:2]]
        for cut, words in ((10, ["frame 2", "86 of 96"]), (99, ["header of frame 2"])):
            with self.subTest(cut=cut):
                self.write("clip.y4m", clip[:-cut])
                run = self.zelkimg("convert", "clip.y4m", "out_%04d.rgb", status=FAILED)
                self.assert_one_line_error(run, "clip.y4m", "truncated", *words)
                self.assertIn("frames 0-1 were written", run.stderr)
                self.assert_folder(["clip.y4m", "out_0000.rgb", "out_0001.rgb"])
                self.assertEqual([self.read("out_0000.rgb"), self.read("out_0001.rgb")], expected)
                # One stream of all frames is whole or absent.
                self.write("out.rgb", b"old")
                run = self.zelkimg("convert", "clip.y4m", "out.rgb", status=FAILED)
                self.assertIn("out.rgb was not written", run.stderr)
                self.assertEqual(self.read("out.rgb"), b"old")
                self.assert_folder(["clip.y4m", "out_0000.rgb", "out_0001.rgb", "out.rgb"])
                for name in ("out_0000.rgb", "out_0001.rgb", "out.rgb"):
                    os.remove(self.path(name))

    def test_range_past_the_end(self):
        clip, _ = y4m_clip(8, 8, 2)
        self.write("clip.y4m", clip)
        run = self.zelkimg("convert", "clip.y4m", "out.rgb", "--frames", "5-6", status=FAILED)
        self.assert_one_line_error(run, "clip.y4m", "only 2 frames")
        self.assert_folder(["clip.y4m"])


if __name__ == "__main__":
    unittest.main()
