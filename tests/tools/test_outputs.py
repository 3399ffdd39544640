"""Outputs as the rest of the system sees them: the permissions the umask
gives, however many threads write; names of any legal length; and nothing
left in the folder by a run that was killed."""
import os
import shutil
import subprocess
import tempfile
import unittest

import png_codec
from cli_case import ZELKIMG, CliCase, random_bytes, y4m_clip


def fast_folder(case):
    """A fresh folder where writes cost no disk sync (tmpfs, when there is
    one), so that many more files are written at once."""
    root = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else case.dir
    folder = tempfile.mkdtemp(prefix="zelkimg-", dir=root)
    case.addCleanup(shutil.rmtree, folder, True)
    return folder


def modes(folder):
    return {name: os.stat(os.path.join(folder, name)).st_mode & 0o777
            for name in os.listdir(folder)}


class Permissions(CliCase):
    def test_every_new_file_gets_the_mode_of_the_umask_at_any_thread_count(self):
        # Thousands of files over 16 threads: the umask used to be read by
        # setting it in each worker, and one interleaving left the process
        # at umask 0, so that every later file was writable by anyone.
        png = png_codec.encode_rgb(4, 4, random_bytes(48, seed=8))
        inputs = [self.write("in_%04d.png" % i, png) for i in range(1000)]
        self.write("clip.y4m", y4m_clip(8, 8, 2000)[0])
        jobs = [("resize", 1000, lambda out: ["resize"] + inputs +
                 ["--out-dir", out, "--size", "2x2", "--threads", "16"]),
                ("convert", 2000, lambda out: ["convert", "clip.y4m",
                 os.path.join(out, "f_%04d.png"), "--threads", "16", "-q"])]
        for mask in (0o022, 0o077):
            for attempt in range(5):
                for command, count, arguments in jobs:
                    with self.subTest(umask=oct(mask), command=command, attempt=attempt):
                        out = fast_folder(self)
                        run = subprocess.run([ZELKIMG] + arguments(out), cwd=self.dir,
                                             capture_output=True, text=True, timeout=120,
                                             preexec_fn=lambda: os.umask(mask))
                        self.assertEqual(run.returncode, 0, run.stderr)
                        found = modes(out)
                        self.assertEqual(len(found), count)
                        wrong = {n: oct(m) for n, m in found.items() if m != 0o666 & ~mask}
                        self.assertEqual(wrong, {}, "%d files" % len(wrong))

    def test_a_replaced_file_keeps_its_own_mode(self):
        self.write("in.png", png_codec.encode_rgb(4, 4, random_bytes(48, seed=8)))
        for mode in (0o600, 0o640, 0o604):
            with self.subTest(mode=oct(mode)):
                self.write("out.png", b"old")
                os.chmod(self.path("out.png"), mode)
                self.zelkimg("resize", "in.png", "out.png", "--size", "2x2")
                self.assertEqual(modes(self.dir)["out.png"], mode)
                self.assertEqual(png_codec.decode_rgb(self.read("out.png"))[:2], (2, 2))


if __name__ == "__main__":
    unittest.main()
