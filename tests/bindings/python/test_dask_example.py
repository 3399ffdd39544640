"""examples/python/dask_resize.py on a distributed.LocalCluster of two worker
processes on the loopback interface, over 40 generated pictures (PNG and
JPEG) and one that cannot be read: the cluster's files are byte for byte
those of a run in one process, the bad file is reported and the others are
all written."""
import os
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import zelkimageutils as zelk

SCRIPT = os.path.join(os.environ["ZELK_SOURCE_DIR"], "examples", "python", "dask_resize.py")
SIZE = (96, 64)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pictures")
    rng = np.random.default_rng(40)
    for n in range(40):
        width, height = (int(side) for side in rng.integers(100, 400, 2))
        x = np.linspace(0, 255, width)[None, :, None]
        pixels = (x * rng.random(3) + rng.integers(0, 64, (height, width, 3))).clip(0, 255)
        name = "picture_%02d.%s" % (n, "jpg" if n % 4 == 3 else "png")
        Image.fromarray(pixels.astype(np.uint8)).save(folder / name)
    (folder / "broken.png").write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(range(200)))
    return folder


def run_script(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True,
                          timeout=240)


def outputs(folder):
    return {name: (folder / name).read_bytes() for name in sorted(os.listdir(folder))}


def check_report(done, inputs):
    assert done.returncode == 1, done.stderr
    assert "resized 40 of 41 pictures" in done.stdout
    failures = [line for line in done.stderr.splitlines() if line.startswith(str(inputs))]
    assert len(failures) == 1 and failures[0].startswith(str(inputs / "broken.png") + ": ")


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_cluster_writes_what_one_process_writes(inputs, tmp_path):
    from distributed import LocalCluster

    alone = run_script(str(inputs), "--out-dir", str(tmp_path / "alone"),
                       "--size", "%dx%d" % SIZE)
    check_report(alone, inputs)
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster:
        assert cluster.scheduler_address.startswith("tcp://127.0.0.1:")
        spread = run_script(str(inputs), "--out-dir", str(tmp_path / "spread"),
                            "--size", "%dx%d" % SIZE, "--scheduler", cluster.scheduler_address)
        finished = {key for key, start, finish, *_ in cluster.scheduler.transition_log
                    if start == "processing" and finish == "memory"}
    check_report(spread, inputs)
    # Every file was a task the cluster's workers ran.
    assert finished == {"resize-%s" % (inputs / name) for name in os.listdir(inputs)}
    written = outputs(tmp_path / "spread")
    assert len(written) == 40 and "broken.png" not in written
    assert written == outputs(tmp_path / "alone")


def test_each_file_is_the_library_resize_of_its_picture(inputs, tmp_path):
    done = run_script(str(inputs / "picture_00.png"), str(inputs / "picture_01.png"),
                      "--out-dir", str(tmp_path), "--size", "%dx%d" % SIZE, "--antialias")
    assert done.returncode == 0, done.stderr
    for name in ("picture_00.png", "picture_01.png"):
        source = np.asarray(Image.open(inputs / name).convert("RGB"))
        written = np.asarray(Image.open(tmp_path / name))
        assert np.array_equal(written, zelk.resize(source, SIZE, antialias=True))
