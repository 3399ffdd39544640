"""What every command-line test shares: a fresh folder per test, running
zelkimg in it, random pictures and clips, and checks on the folder."""
import os
import pty
import random
import shutil
import subprocess
import tempfile
import unittest

ZELKIMG = os.environ["ZELKIMG"]
SAMPLES = os.environ.get("ZELK_SAMPLES", "")


def random_bytes(count, seed):
    rng = random.Random(seed)
    return bytes(rng.getrandbits(8) for _ in range(count))


def i420_frame_bytes(width, height):
    return width * height + 2 * ((width + 1) // 2) * ((height + 1) // 2)


def y4m_clip(width, height, frames, header_tail=" F25:1 Ip A1:1 C420jpeg",
             frame_header=b"FRAME\n"):
    """(file bytes, list of frame payloads) of a clip of random frames."""
    size = i420_frame_bytes(width, height)
    payloads = [random_bytes(size, seed=1000 + i) for i in range(frames)]
    header = ("YUV4MPEG2 W%d H%d%s\n" % (width, height, header_tail)).encode()
    return header + b"".join(frame_header + p for p in payloads), payloads


class CliCase(unittest.TestCase):
    def setUp(self):
        root = os.environ.get("ZELK_TEST_TMP") or None
        if root:
            os.makedirs(root, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="zelkimg-", dir=root)

    def tearDown(self):
        for folder, subfolders, _ in os.walk(self.dir):
            for name in subfolders:
                os.chmod(os.path.join(folder, name), 0o755)
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def zelkimg(self, *args, status=0):
        """Runs the tool in the test's folder and checks its exit status."""
        run = subprocess.run([ZELKIMG] + list(args), cwd=self.dir, capture_output=True,
                             text=True, timeout=120)
        self.assertEqual(run.returncode, status,
                         "zelkimg %s\nstdout: %s\nstderr: %s" % (" ".join(args), run.stdout,
                                                                run.stderr))
        return run

    def on_terminal(self, *args, stdout_tty=False, stdin_data=None, timeout=60):
        """Runs the tool with standard error (and, with stdout_tty, standard
        output) on a pseudo-terminal, standard output otherwise to a file;
        stdin_data (less than a pipe holds) comes through a pipe. Returns
        (status, what the terminal showed, what the file got)."""
        leader, follower = pty.openpty()
        with open(self.path(".stdout"), "wb") as out:
            with subprocess.Popen([ZELKIMG] + list(args), cwd=self.dir,
                                  stdin=subprocess.DEVNULL if stdin_data is None else subprocess.PIPE,
                                  stdout=follower if stdout_tty else out, stderr=follower) as run:
                os.close(follower)
                if stdin_data is not None:
                    run.stdin.write(stdin_data)
                    run.stdin.close()
                shown = b""
                while True:
                    try:
                        chunk = os.read(leader, 4096)
                    except OSError:  # the terminal closed with the process
                        break
                    if not chunk:
                        break
                    shown += chunk
                status = run.wait(timeout=timeout)
        os.close(leader)
        written = self.read(".stdout")
        os.remove(self.path(".stdout"))
        return status, shown, written

    def names(self, prefix=""):
        return sorted(n for n in os.listdir(self.dir) if n.startswith(prefix))

    def assert_folder(self, names):
        """The folder holds exactly these files: nothing partial, nothing hidden."""
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))

    def assert_one_line_error(self, run, *words):
        """The first message that is not a note is the error, on one line."""
        lines = [line for line in run.stderr.strip().splitlines()
                 if not line.startswith("zelkimg: note:")]
        self.assertTrue(lines and lines[0].startswith("zelkimg"), run.stderr)
        for word in words:
            self.assertIn(word, lines[0])
