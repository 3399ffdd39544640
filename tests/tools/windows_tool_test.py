"""zelkimg.exe under Wine against the Linux build's zelkimg: each case runs
both tools in folders of their own holding the same files, and must give the
same exit status, the same bytes on standard output and standard error, and
the same files afterwards (nothing partial, nothing temporary). Then what
only Windows has: names that differ in case or use backslashes, and a
process killed while it writes. (The zip's zelkimg.exe in a new Wine prefix
is checked with the zip, tests/packaging.) Standard library only.

Environment: ZELKIMG_EXE, WINE, REFERENCE_ZELKIMG (the Linux build's),
ZELK_SAMPLES, ZELK_TEST_TMP and WINEPREFIX."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

EXE = os.environ["ZELKIMG_EXE"]
WINE = os.environ["WINE"]
REFERENCE = os.environ["REFERENCE_ZELKIMG"]
SAMPLES = os.environ["ZELK_SAMPLES"]
TMP = os.environ["ZELK_TEST_TMP"]

# What every case may find in its folder. photo.jpg and cut.png are made in
# setUpModule: a JPEG written by the Linux tool, and a PNG that ends early.
FOLDER_FILES = ["testpattern.png", "clip.y4m", "photo.jpg", "cut.png"]

# (label, arguments, file fed to standard input or None, names to create:
# "name/" a folder, "name=sample" a copy of a sample under another name)
CASES = [
    ("resize to PNG", ["resize", "testpattern.png", "out.png", "--size", "160x"], None, []),
    ("resize nearest to raw RGB",
     ["resize", "testpattern.png", "out.rgb", "--size", "x720", "--nearest"], None, []),
    ("resize to JPEG in a box", ["resize", "testpattern.png", "out.jpg", "--fit", "100x100",
                                 "--quality", "75"], None, []),
    ("resize a JPEG to raw BGR", ["resize", "photo.jpg", "out.bgr", "--size", "50%"], None, []),
    ("resize without antialiasing",
     ["resize", "testpattern.png", "out.png", "--size", "13%", "--no-antialias"], None, []),
    ("an existing output is replaced", ["resize", "testpattern.png", "old.png", "--size", "20x20"],
     None, ["old.png=clip.y4m"]),
    # 4194305 is past Linux's largest process number and no multiple of 4,
    # as Windows' all are: no process has it.
    ("what a killed run left is removed", ["resize", "testpattern.png", "out.png", "--size", "8x8"],
     None, [".zelkimg-4194305-a1b2c3=clip.y4m"]),
    ("convert frames to numbered PNGs",
     ["convert", "clip.y4m", "f_%04d.png", "--frames", "2-5"], None, []),
    ("convert one frame, limited range, to JPEG",
     ["convert", "clip.y4m", "f.jpg", "--frames", "3", "--range", "limited"], None, []),
    ("convert every frame to one raw BGR file", ["convert", "clip.y4m", "all.bgr"], None, []),
    ("batch on threads",
     ["resize", "testpattern.png", "photo.jpg", "--out-dir", "batch", "--threads", "2",
      "--size", "64x48"], None, []),
    ("batch with a failing file", ["resize", "testpattern.png", "cut.png", "--out-dir", "batch",
                                   "--threads", "3", "--size", "20x20"], None, []),
    ("convert on threads", ["convert", "clip.y4m", "t_%d.png", "--threads", "4"], None, []),
    ("pipe: resize", ["resize", "-", "-", "--size", "50%"], "testpattern.png", []),
    ("pipe: convert", ["convert", "-", "-", "--format", "rgb", "--frames", "0-3"], "clip.y4m", []),
    ("pipe: JPEG in, JPEG out", ["resize", "-", "-", "--size", "30x20", "--format", "jpeg"],
     "photo.jpg", []),
    ("UTF-8 names", ["resize", "ñandú.png", "日本 ß.jpg", "--size", "40x30"], None,
     ["ñandú.png=testpattern.png"]),
    ("UTF-8 folder of a batch", ["resize", "ñandú.png", "--out-dir", "résumé", "--size", "8x8"],
     None, ["ñandú.png=testpattern.png"]),
    ("the input is not overwritten",
     ["resize", "testpattern.png", "testpattern.png", "--size", "10x10"], None, []),
    ("nor by another spelling", ["resize", "testpattern.png", "./testpattern.png", "--size", "10x10"],
     None, []),
    ("nor through standard input", ["resize", "-", "testpattern.png", "--size", "10x10"],
     "testpattern.png", []),
    ("nor as one of the numbered frames",
     ["convert", "c_0002.y4m", "c_%04d.y4m", "--format", "png"], None, ["c_0002.y4m=clip.y4m"]),
    ("missing input", ["resize", "missing.png", "out.png", "--size", "10x10"], None, []),
    ("missing output folder", ["resize", "testpattern.png", "nowhere/out.png", "--size", "10x10"],
     None, []),
    ("the output folder is a file",
     ["resize", "testpattern.png", "clip.y4m/out.png", "--size", "10x10"], None, []),
    ("the output is a folder", ["resize", "testpattern.png", "sub.png", "--size", "10x10"], None,
     ["sub.png/"]),
    ("the input is a folder", ["convert", "sub", "out.png"], None, ["sub/"]),
    ("the batch folder is a file", ["resize", "testpattern.png", "--out-dir", "clip.y4m",
                                    "--size", "10x10"], None, []),
    ("a PNG that ends early", ["resize", "cut.png", "out.png", "--size", "10x10"], None, []),
    ("not a picture", ["resize", "clip.y4m", "out.png", "--size", "10x10"], None, []),
    ("raw input from a pipe needs --frames", ["convert", "-", "out.rgb", "--size", "64x64"],
     "clip.y4m", []),
    ("no size", ["resize", "testpattern.png", "out.png"], None, []),
    ("a thread count out of range",
     ["resize", "testpattern.png", "out.png", "--size", "9x9", "--threads", "0"], None, []),
    ("unknown command", ["bogus"], None, []),
    ("no arguments", [], None, []),
    ("help", ["--help"], None, []),
    ("resize help", ["resize", "--help"], None, []),
    ("convert help", ["convert", "--help"], None, []),
    ("info help", ["info", "--help"], None, []),
    ("bench help", ["bench", "--help"], None, []),
    ("version", ["--version"], None, []),
]


def setUpModule():
    global STOCK
    os.makedirs(TMP, exist_ok=True)
    STOCK = tempfile.mkdtemp(prefix="stock-", dir=TMP)
    for name in ("testpattern.png", "clip.y4m"):
        shutil.copy(os.path.join(SAMPLES, name), STOCK)
    subprocess.run([REFERENCE, "resize", "testpattern.png", "photo.jpg", "--size", "100%",
                    "--quality", "85"], cwd=STOCK, check=True)
    with open(os.path.join(STOCK, "testpattern.png"), "rb") as f:
        cut = f.read()[:5000]
    with open(os.path.join(STOCK, "cut.png"), "wb") as f:
        f.write(cut)


def tearDownModule():
    shutil.rmtree(STOCK)


def folder_contents(root):
    """{relative path: bytes, or None for a folder} of everything below root."""
    contents = {}
    for folder, subfolders, files in os.walk(root):
        for name in subfolders:
            contents[os.path.relpath(os.path.join(folder, name), root)] = None
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                contents[os.path.relpath(path, root)] = f.read()
    return contents


def differences(linux, windows):
    names = sorted(set(linux) | set(windows))
    return ["%s: %s" % (name, "only on Linux" if name not in windows else
                        "only on Windows" if name not in linux else "other bytes")
            for name in names if linux.get(name, 0) != windows.get(name, 0)]


class Folders(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="windows-tool-", dir=TMP)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def folder(self, name, extra):
        path = os.path.join(self.dir, name)
        os.makedirs(path)
        for stock in FOLDER_FILES:
            shutil.copy(os.path.join(STOCK, stock), path)
        for entry in extra:
            if entry.endswith("/"):
                os.makedirs(os.path.join(path, entry))
            else:
                target, sample = entry.split("=")
                shutil.copy(os.path.join(STOCK, sample), os.path.join(path, target))
        return path

    def run_tool(self, command, folder, stdin_name):
        stdin = open(os.path.join(folder, stdin_name), "rb") if stdin_name else subprocess.DEVNULL
        try:
            return subprocess.run(command, cwd=folder, stdin=stdin, capture_output=True,
                                  timeout=120)
        finally:
            if stdin_name:
                stdin.close()


class SameAsLinux(Folders):
    def test_cases(self):
        for label, args, stdin_name, extra in CASES:
            with self.subTest(label):
                linux_dir = self.folder(label + " linux", extra)
                windows_dir = self.folder(label + " windows", extra)
                linux = self.run_tool([REFERENCE] + args, linux_dir, stdin_name)
                windows = self.run_tool([WINE, EXE] + args, windows_dir, stdin_name)
                if windows.returncode != 0 and not windows.stdout and not windows.stderr:
                    # The tool says why whenever it fails, so a failure with
                    # no word at all is Wine not starting it (its server or
                    # loader under load): once more, in a fresh folder, and
                    # said on the test's output so that it stays seen.
                    print("\nwarning: %s: Wine ended the program with status %d and no "
                          "output; running it again" % (label, windows.returncode),
                          file=sys.stderr)
                    windows_dir = self.folder(label + " windows again", extra)
                    windows = self.run_tool([WINE, EXE] + args, windows_dir, stdin_name)
                what = "zelkimg %s\nLinux stderr: %r\nWindows stderr: %r" % (
                    " ".join(args), linux.stderr, windows.stderr)
                self.assertEqual(windows.returncode, linux.returncode, what)
                self.assertEqual(windows.stderr, linux.stderr, what)
                self.assertTrue(windows.stdout == linux.stdout, "%s\nstandard output: %d bytes "
                                "on Linux, %d on Windows, not the same" % (
                                    what, len(linux.stdout), len(windows.stdout)))
                self.assertEqual(differences(folder_contents(linux_dir),
                                             folder_contents(windows_dir)), [], what)

    def test_info_probes_the_same_processor(self):
        # All but the library's file: the features and the tier the DLL's
        # probe finds are the Linux library's on the same machine.
        linux = subprocess.run([REFERENCE, "info"], capture_output=True, text=True, check=True)
        windows = subprocess.run([WINE, EXE, "info"], capture_output=True, text=True, check=True)
        linux_lines = linux.stdout.splitlines()
        windows_lines = windows.stdout.splitlines()
        self.assertEqual([l for l in windows_lines if not l.startswith("library file:")],
                         [l for l in linux_lines if not l.startswith("library file:")])
        self.assertTrue(any(l.startswith("library file:") and l.endswith("\\ZelkImageUtils.dll")
                            for l in windows_lines), windows.stdout)

    def test_closed_pipe_ends_quietly_with_status_1(self):
        for tool, fmt in [(t, f) for t in ([REFERENCE], [WINE, EXE]) for f in ("rgb", "png")]:
            with self.subTest(tool=tool[-1], format=fmt):
                folder = self.folder(os.path.basename(tool[-1]) + fmt, [])
                run = subprocess.Popen(tool + ["convert", "clip.y4m", "-", "--format", fmt],
                                       cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                run.stdout.read(1000)
                run.stdout.close()
                self.assertEqual(run.wait(timeout=60), 1)
                self.assertEqual(run.stderr.read(), b"")
                run.stderr.close()


class OnlyWindows(Folders):
    def windows(self, folder, *args):
        return subprocess.run([WINE, EXE] + list(args), cwd=folder, capture_output=True,
                              timeout=120)

    def test_a_name_in_other_case_is_the_input(self):
        folder = self.folder("case", [])
        run = self.windows(folder, "resize", "testpattern.png", "TESTPATTERN.PNG", "--size", "9x9")
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(run.stderr, b"zelkimg: TESTPATTERN.PNG: is the input file; "
                                     b"refusing to overwrite it\n")
        self.assertEqual(sorted(os.listdir(folder)), sorted(FOLDER_FILES))

    def test_backslashes_separate_folders(self):
        # The same job with '/' on Linux: the same files in the same places.
        linux_dir = self.folder("slash", ["in/", "in/a.png=testpattern.png", "out/"])
        windows_dir = self.folder("backslash", ["in/", "in/a.png=testpattern.png", "out/"])
        subprocess.run([REFERENCE, "resize", "in/a.png", "out/b.png", "--size", "30x30"],
                       cwd=linux_dir, check=True)
        subprocess.run([REFERENCE, "resize", "in/a.png", "--out-dir", "batch", "--size", "20x"],
                       cwd=linux_dir, check=True)
        for args in (["in\\a.png", "out\\b.png", "--size", "30x30"],
                     ["in\\a.png", "--out-dir", "batch", "--size", "20x"]):
            run = self.windows(windows_dir, "resize", *args)
            self.assertEqual((run.returncode, run.stderr), (0, b""), args)
        self.assertEqual(differences(folder_contents(linux_dir), folder_contents(windows_dir)), [])

    def test_a_killed_writer_leaves_no_temporary_file(self):
        # Raw frames from a pipe that stays open: the output is begun with the
        # first frame and never finished, until the process is killed.
        folder = self.folder("killed", [])
        frame = bytes(64 * 64 * 3 // 2)
        run = subprocess.Popen([WINE, EXE, "convert", "-", "out.rgb", "--size", "64x64",
                                "--frames", "0-", "--threads", "1"], cwd=folder,
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            run.stdin.write(frame * 4)
            run.stdin.flush()
            temporary = self.wait_for(lambda: [n for n in os.listdir(folder)
                                               if n.startswith(".zelkimg-")])
            self.assertTrue(temporary, "the temporary file never appeared")
        finally:
            run.kill()
            run.wait(timeout=60)
            run.stdin.close()
        # The Wine server closes the dead process's handles, and with the
        # last one the system removes the file.
        self.wait_for(lambda: sorted(os.listdir(folder)) == sorted(FOLDER_FILES))
        self.assertEqual(sorted(os.listdir(folder)), sorted(FOLDER_FILES))

    @staticmethod
    def wait_for(condition, seconds=60):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
