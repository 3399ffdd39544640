"""resize(antialias=True) against the command-line tool itself:
`zelkimg resize --antialias` on the same pictures as PNG files, its raw RGB
output compared byte for byte. The sizes take no halving, halvings of one
side or both, odd sides, a last halving that reaches the target, and
enlargements."""
import os
import subprocess

import numpy as np
import pytest
from PIL import Image

import zelkimageutils as zelk
from conftest import random_picture

pytestmark = pytest.mark.skipif("ZELKIMG" not in os.environ, reason="no zelkimg in this build")

SIZES = [((1001, 757), (120, 90)), ((640, 480), (300, 479)), ((500, 500), (250, 250)),
         ((100, 100), (60, 60)), ((50, 40), (200, 100)), ((3840, 2160), (480, 270)),
         ((7, 1000), (3, 10)), ((1001, 501), (500, 250)), ((501, 40), (250, 40)),
         ((4, 4), (1, 1)), ((1920, 1080), (1, 1))]


def smooth_picture(rng, width, height):
    """Gradients and noise: halvings round differently from one resize."""
    x = np.linspace(0, 255, width)[None, :, None]
    y = np.linspace(0, 255, height)[:, None, None]
    noise = rng.integers(0, 48, (height, width, 3))
    return ((x * [1, 0.3, 0.6] + y * [0.2, 1, 0.4]) / 1.6 + noise).clip(0, 255).astype(np.uint8)


def tool_antialiased(picture, size, folder):
    source = os.path.join(folder, "in.png")
    target = os.path.join(folder, "out.rgb")
    Image.fromarray(picture).save(source, compress_level=1)
    subprocess.run([os.environ["ZELKIMG"], "resize", source, target, "--size", "%dx%d" % size,
                    "--antialias", "--quiet"], check=True, timeout=120)
    with open(target, "rb") as out:
        return np.frombuffer(out.read(), np.uint8).reshape(size[1], size[0], 3)


@pytest.mark.parametrize("source, size", SIZES, ids=["%dx%d-%dx%d" % (s + d) for s, d in SIZES])
def test_equals_the_tool(rng, tmp_path, source, size):
    picture = smooth_picture(rng, *source)
    expected = tool_antialiased(picture, size, str(tmp_path))
    # Twice: the second call's sizes have passed the checks.
    for _ in range(2):
        assert np.array_equal(zelk.resize(picture, size, antialias=True), expected)
    # Read bottom-up and written into a padded out, the same bytes.
    stored = np.ascontiguousarray(picture[::-1])[::-1]
    holder = np.zeros((size[1], size[0] + 3, 3), np.uint8)
    assert np.array_equal(zelk.resize(stored, size, antialias=True, out=holder[:, :size[0]]),
                          expected)


def test_reductions_beyond_two_differ_from_one_resize(rng):
    picture = random_picture(rng, 800, 600)
    assert not np.array_equal(zelk.resize(picture, (100, 75), antialias=True),
                              zelk.resize(picture, (100, 75)))
