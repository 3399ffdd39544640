"""Help and reports of every command, and the bundled samples."""
import os
import subprocess
import sys
import tempfile
import unittest

import png_codec
import zelk_library
from cli_case import SAMPLES, CliCase

COMMANDS = ("resize", "convert", "info", "bench")


class HelpAndReports(CliCase):
    def test_every_command_has_help(self):
        for command in COMMANDS:
            for flag in ("--help", "-h"):
                with self.subTest(command=command, flag=flag):
                    run = self.zelkimg(command, flag)
                    self.assertTrue(run.stdout.startswith("usage: zelkimg " + command))
                    self.assertEqual(run.stderr, "")
                    # Every command takes these; its help says so.
                    self.assertIn("-q, --quiet", run.stdout)
                    self.assertIn("--version", run.stdout)
        run = self.zelkimg("--help")
        for command in COMMANDS:
            self.assertIn(command, run.stdout)

    def test_info_names_version_features_and_tier(self):
        run = self.zelkimg("info")
        lines = run.stdout.splitlines()
        self.assertEqual(lines[0], "ZelkImageUtils " + zelk_library.version())
        self.assertIn(os.path.basename(os.environ["ZELK_LIBRARY"]).split(".so")[0], run.stdout)
        self.assertIn("processor features:", run.stdout)
        tier_line = [line for line in lines if line.startswith("selected tier:")]
        self.assertEqual(len(tier_line), 1)
        tier = int(tier_line[0].split()[2])
        self.assertTrue(0 <= tier <= 6)
        if tier >= 1:
            self.assertIn("SSE2", run.stdout)

    def test_bench_runs_the_four_jobs(self):
        zelk_library.resize(bytes(3 * 64 * 32), 64, 32, 48, 24, nearest=False)
        run = self.zelkimg("bench", "--size", "64x32")
        for job in ("resize nearest", "resize linear", "yuv420 to bgr", "yuv420 to rgb"):
            self.assertRegex(run.stdout, job + r"\s+[0-9.]+ Mpx/s")

    def test_no_progress_bar_when_stderr_is_not_a_terminal(self):
        zelk_library.convert_i420(bytes(6), 2, 2, "rgb")
        clip = os.path.join(SAMPLES, "clip.y4m")
        run = self.zelkimg("convert", clip, "f.png", "--frames", "0-3")
        self.assertEqual(run.stderr, "")
        self.assertEqual(self.names(), ["f_0000.png", "f_0001.png", "f_0002.png", "f_0003.png"])


    def test_progress_bar_on_a_terminal(self):
        zelk_library.convert_i420(bytes(6), 2, 2, "rgb")
        status, shown, _ = self.on_terminal("convert", os.path.join(SAMPLES, "clip.y4m"), "f.png")
        self.assertEqual(status, 0, shown)
        frames = len(self.names("f_"))
        self.assertEqual(frames, 24)
        self.assertIn(b"converting [", shown)
        self.assertIn(b"] %d/%d" % (frames, frames), shown)
        # The rate and, at the end, the time taken.
        self.assertRegex(shown, rb"\] 24/24  [0-9.]+/s  [0-9]+:[0-9]{2} taken")
        self.assertTrue(shown.endswith(b"\n"), shown)


class Samples(unittest.TestCase):
    def test_committed_samples_are_what_the_script_draws(self):
        script = os.path.join(os.path.dirname(SAMPLES), "tools", "make_samples.py")
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([sys.executable, script, folder], check=True, capture_output=True)
            for name, content in (("testpattern.png", png_codec.decode_rgb),
                                  ("clip.y4m", bytes)):
                with open(os.path.join(folder, name), "rb") as fresh, \
                        open(os.path.join(SAMPLES, name), "rb") as committed:
                    # Pixels, not bytes: zlib versions may compress differently.
                    self.assertEqual(content(fresh.read()), content(committed.read()), name)
        total = sum(os.path.getsize(os.path.join(SAMPLES, n)) for n in os.listdir(SAMPLES))
        self.assertLess(total, 1 << 20)


if __name__ == "__main__":
    unittest.main()
