"""Outputs as the rest of the system sees them: the permissions the umask
gives, however many threads write; names of any legal length; and nothing
left in the folder by a run that was killed."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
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



class LongNames(CliCase):
    def test_names_of_255_bytes_are_written_and_replaced(self):
        # The longest name a folder takes; a temporary name built from it
        # would be longer than any folder takes.
        self.write("in.png", png_codec.encode_rgb(4, 4, random_bytes(48, seed=9)))
        self.write("i" * 251 + ".png", self.read("in.png"))
        self.write("clip.y4m", y4m_clip(4, 4, 1)[0])
        png, rgb = "n" * 251 + ".png", "r" * 251 + ".rgb"
        for _ in ("new", "replaced"):
            self.zelkimg("resize", "in.png", png, "--size", "2x2")
            self.zelkimg("convert", "clip.y4m", rgb)
            os.mkdir(self.path("out"))
            self.zelkimg("resize", "i" * 251 + ".png", "--out-dir", "out", "--size", "3x3")
            self.assertEqual(png_codec.decode_rgb(self.read("out/" + "i" * 251 + ".png"))[:2],
                             (3, 3))
            shutil.rmtree(self.path("out"))
        self.assertEqual(png_codec.decode_rgb(self.read(png))[:2], (2, 2))
        self.assertEqual(len(self.read(rgb)), 4 * 4 * 3)
        self.assert_folder(["in.png", "i" * 251 + ".png", "clip.y4m", png, rgb])


class KilledRuns(CliCase):
    def writing_child(self, output):
        """zelkimg converting frames from a pipe into one file, stopped
        while that file is open: (child, pipe to its input)."""
        header, frames = b"YUV4MPEG2 W64 H64 C420\n", y4m_clip(64, 64, 3)[1]
        child = subprocess.Popen([ZELKIMG, "convert", "-", output, "--range", "full",
                                  "--threads", "1"],
                                 cwd=self.dir, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        child.stdin.write(header + b"".join(b"FRAME\n" + f for f in frames))
        child.stdin.flush()
        fd_folder = "/proc/%d/fd" % child.pid
        for _ in range(1000):
            links = []
            for fd in os.listdir(fd_folder):
                try:
                    links.append(os.readlink(os.path.join(fd_folder, fd)))
                except OSError:
                    pass
            if any(link.startswith(self.dir + "/") for link in links):
                return child
            time.sleep(0.01)
        child.kill()
        self.fail("zelkimg never opened its output")

    def test_a_kill_in_the_middle_of_a_write_leaves_nothing_behind(self):
        # Nothing has a name until the output is complete; where the
        # filesystem cannot make unnamed files, the killed run's temporary
        # file carries its process number, and the next run removes it.
        self.write("clip.y4m", y4m_clip(4, 4, 1)[0])
        for old in (None, b"the previous contents"):
            with self.subTest(old_output=old is not None):
                if old:
                    self.write("out.rgb", old)
                child = self.writing_child("out.rgb")
                child.kill()
                child.wait()
                child.stdin.close()
                self.assertEqual(child.returncode, -signal.SIGKILL)
                kept = ["clip.y4m"] + (["out.rgb"] if old else [])
                left = [n for n in os.listdir(self.dir) if n not in kept]
                self.assertTrue(all(n.startswith(".zelkimg-%d-" % child.pid) for n in left), left)
                if old:
                    self.assertEqual(self.read("out.rgb"), old)
                self.zelkimg("convert", "clip.y4m", "out.rgb")
                self.assert_folder(["clip.y4m", "out.rgb"])
                self.assertEqual(len(self.read("out.rgb")), 4 * 4 * 3)
                os.remove(self.path("out.rgb"))

    def test_a_later_run_removes_what_killed_runs_left(self):
        finished = subprocess.Popen(["true"])
        finished.wait()
        gone, alive = ".zelkimg-%d-Ab12Cd" % finished.pid, ".zelkimg-%d-Ab12Cd" % os.getpid()
        others = [alive, ".zelkimg-notes", ".zelkimg-%d-longer-suffix" % finished.pid]
        for name in [gone] + others:
            self.write(name, b"left behind")
        self.write("in.png", png_codec.encode_rgb(4, 4, random_bytes(48, seed=9)))
        self.zelkimg("resize", "in.png", "out.png", "--size", "2x2")
        self.assert_folder(["in.png", "out.png"] + others)
        os.mkdir(self.path("frames"))
        self.write("frames/" + gone, b"left behind")
        self.write("clip.y4m", y4m_clip(4, 4, 2)[0])
        self.zelkimg("convert", "clip.y4m", "frames/f_%d.png")
        self.assertEqual(sorted(os.listdir(self.path("frames"))), ["f_0.png", "f_1.png"])


if __name__ == "__main__":
    unittest.main()
