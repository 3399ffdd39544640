"""resize() against the export called directly on packed rows: the export
tests' sizes, the hot sizes, odd and random ones, over every layout a numpy
array can have; the pixels nearest resizing must pick; `out=`; and each
refusal, raised before the library is called."""
import mmap
import os
import subprocess
import sys

import numpy as np
import pytest

import zelkimageutils as zelk
from conftest import random_picture, read_only

METHODS = ["bilinear", "nearest"]
# (source size, destination size): the sizes of the C export tests, the
# hot 1080p, 720p and 4K jobs, odd sizes and extreme ratios.
SIZES = [((640, 480), (320, 240)), ((320, 240), (480, 270)), ((2, 2), (98, 6)),
         ((300, 300), (1, 1)), ((97, 31), (13, 64)), ((250, 2), (3, 3)),
         ((1920, 1080), (1280, 720)), ((1280, 720), (1920, 1080)), ((3840, 2160), (1920, 1080)),
         ((640, 480), (1280, 960)), ((1917, 1079), (639, 359)), ((33, 17), (33, 17)),
         ((5, 3), (1000, 2)), ((2000, 3), (7, 900))]


@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("source, size", SIZES, ids=["%dx%d-%dx%d" % (s + d) for s, d in SIZES])
def test_equals_the_export(rng, exports, method, source, size):
    picture = random_picture(rng, *source)
    assert np.array_equal(zelk.resize(picture, size, method=method),
                          exports.resize(picture, size, nearest=method == "nearest"))


def test_random_sizes_equal_the_export(rng, exports):
    for _ in range(40):
        source = tuple(int(n) for n in rng.integers(2, 400, 2))
        size = tuple(int(n) for n in rng.integers(1, 400, 2))
        picture = random_picture(rng, *source)
        for method in METHODS:
            assert np.array_equal(zelk.resize(picture, size, method=method),
                                  exports.resize(picture, size, nearest=method == "nearest")), \
                (method, source, size)


def bottom_up(picture):
    """The same pixels, stored last row first: a view with a negative step."""
    return np.ascontiguousarray(picture[::-1])[::-1]


def padded(picture, extra_bytes):
    """The same pixels in rows of 3 * width + extra_bytes bytes."""
    height, width = picture.shape[:2]
    rows = np.zeros((height, 3 * width + extra_bytes), np.uint8)
    rows[:, :3 * width] = picture.reshape(height, 3 * width)
    return rows[:, :3 * width].reshape(height, width, 3)


def every_other_column(picture):
    wide = np.zeros((picture.shape[0], 2 * picture.shape[1], 3), np.uint8)
    wide[:, ::2] = picture
    return wide[:, ::2]


def channels_reversed_in_memory(picture):
    return np.ascontiguousarray(picture[..., ::-1])[..., ::-1]


def broadcast_row(picture):
    return np.broadcast_to(picture[:1], picture.shape)


# (name, layout, read in place): the layouts read where they lie, and
# those copied once because their pixels are not packed within a row.
LAYOUTS = [("bottom-up", bottom_up, True), ("padded 1", lambda p: padded(p, 1), True),
           ("padded 7 bottom-up", lambda p: bottom_up(padded(p, 7)), True),
           ("rows of one row", broadcast_row, True), ("read-only", read_only, True),
           ("every other column", every_other_column, False),
           ("channels reversed in memory", channels_reversed_in_memory, False),
           ("column-major", np.asfortranarray, False)]


@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("name, layout, in_place", LAYOUTS, ids=[l[0] for l in LAYOUTS])
def test_every_layout_gives_the_packed_result(rng, exports, method, name, layout, in_place):
    for source, size in [((61, 37), (40, 90)), ((640, 480), (320, 240)), ((3, 2), (5, 5))]:
        picture = random_picture(rng, *source)
        arranged = layout(picture)
        if name == "rows of one row":
            picture = np.ascontiguousarray(arranged)
        assert np.array_equal(arranged, picture)
        assert (arranged.strides[1:] == (3, 1)) == in_place
        assert np.array_equal(zelk.resize(arranged, size, method=method),
                              exports.resize(picture, size, nearest=method == "nearest"))


def test_rows_further_apart_than_32_bits_are_copied(exports):
    # Two rows 2**31 + 3 bytes apart in one anonymous mapping (untouched
    # pages cost nothing): no 32-bit step reaches the second.
    step = 2**31 + 3
    memory = mmap.mmap(-1, step + 3 * 5)
    buffer = np.frombuffer(memory, np.uint8)
    image = np.lib.stride_tricks.as_strided(buffer, (2, 5, 3), (step, 3, 1))
    image[0] = 10
    image[1] = 200
    expected = exports.resize(np.ascontiguousarray(image), (4, 4))
    assert np.array_equal(zelk.resize(image, (4, 4)), expected)
    del image, buffer
    memory.close()


def test_nearest_takes_the_pixel_under_each_centre(rng):
    picture = random_picture(rng, 6, 6)
    # 4 to 2 takes 0 and 2 (a tie takes the lower pixel); 6 to 4 takes 0, 2, 3, 5.
    assert np.array_equal(zelk.resize(picture[:4, :4], (2, 2), method="nearest"),
                          picture[0:4:2, 0:4:2])
    picked = [0, 2, 3, 5]
    assert np.array_equal(zelk.resize(picture, (4, 4), method="nearest"),
                          picture[picked][:, picked])


@pytest.mark.parametrize("method", METHODS)
def test_equal_size_copies_and_channel_order_does_not_matter(rng, method):
    picture = random_picture(rng, 123, 45)
    assert np.array_equal(zelk.resize(picture, (123, 45), method=method), picture)
    reduced = zelk.resize(picture, (50, 20), method=method)
    assert np.array_equal(zelk.resize(picture[..., ::-1], (50, 20), method=method),
                          reduced[..., ::-1])


# (shape of the array holding out, out within it): packed, bottom-up,
# padded rows (written in place), and every other column (through a
# temporary).
OUT_LAYOUTS = [((40, 70, 3), lambda a: a), ((40, 70, 3), lambda a: a[::-1]),
               ((40, 80, 3), lambda a: a[:, :70]), ((40, 140, 3), lambda a: a[:, ::2])]


@pytest.mark.parametrize("holder_shape, part", OUT_LAYOUTS,
                         ids=["packed", "bottom-up", "padded", "every other column"])
def test_out_is_filled_and_returned_and_nothing_around_it_written(rng, exports, holder_shape,
                                                                    part):
    picture = random_picture(rng, 200, 150)
    # Twice: the second call's sizes have passed the checks.
    for _ in range(2):
        holder = np.full(holder_shape, 0xA5, np.uint8)
        out = part(holder)
        assert zelk.resize(picture, (70, 40), out=out) is out
        assert np.array_equal(out, exports.resize(picture, (70, 40)))
        around = np.ones(holder_shape, bool)
        part(around)[...] = False
        assert (holder[around] == 0xA5).all()


def test_out_overlapping_the_source_gets_the_result_of_the_untouched_source(rng, exports):
    picture = random_picture(rng, 160, 120)
    expected = exports.resize(picture, (100, 80))
    working = picture.copy()
    out = working[10:90, 20:120]
    assert zelk.resize(working, (100, 80), out=out) is out
    assert np.array_equal(out, expected)


IMAGE_BYTES, OUT_BYTES = 3 * 160 * 120, 3 * 100 * 80


@pytest.mark.parametrize("view", [lambda a: a, lambda a: a[::-1]], ids=["top-down", "bottom-up"])
@pytest.mark.parametrize("out_start", [0, 1, OUT_BYTES + 5000, OUT_BYTES + IMAGE_BYTES - 1,
                                       OUT_BYTES + IMAGE_BYTES],
                         ids=["just before", "last byte on the first", "inside",
                              "first byte on the last", "just after"])
def test_packed_out_near_the_image_at_sizes_checked_before(rng, exports, view, out_start):
    # The image from byte OUT_BYTES of one buffer, and a packed out from
    # out_start: the sizes have passed the checks, so only the bounds of
    # the two tell whether the library may write out directly.
    memory = np.zeros(2 * (IMAGE_BYTES + OUT_BYTES), np.uint8)
    image = view(memory[OUT_BYTES:OUT_BYTES + IMAGE_BYTES].reshape(120, 160, 3))
    image[...] = random_picture(rng, 160, 120)
    expected = exports.resize(np.ascontiguousarray(image), (100, 80))
    zelk.resize(image, (100, 80))
    out = memory[out_start:out_start + OUT_BYTES].reshape(80, 100, 3)
    assert zelk.resize(image, (100, 80), out=out) is out
    assert np.array_equal(out, expected)


@pytest.mark.parametrize("out, error, text", [
    (np.zeros((40, 71, 3), np.uint8), ValueError, r"\(40, 71, 3\)"),
    (np.zeros((41, 70, 3), np.uint8), ValueError, r"\(41, 70, 3\)"),
    (np.zeros((40, 70, 4), np.uint8), TypeError, r"\(40, 70, 4\)"),
    (np.zeros((40, 70), np.uint8), TypeError, r"\(40, 70\)"),
    (np.zeros((40, 70, 3), np.uint16), TypeError, "uint16"),
    (np.zeros((40, 70, 3), np.uint8).tolist(), TypeError, "list"),
    (read_only(np.zeros((40, 70, 3), np.uint8)), ValueError, "read-only"),
], ids=["width", "height", "channels", "2-D", "dtype", "list", "read-only"])
def test_wrong_out_is_refused_untouched(rng, out, error, text):
    before = np.array(out, copy=True)
    picture = random_picture(rng, 20, 20)
    # Once as the first call at these sizes, once after they passed the checks.
    for _ in range(2):
        with pytest.raises(error, match=text):
            zelk.resize(picture, (70, 40), out=out)
        assert np.array_equal(np.asarray(out), before)
        zelk.resize(picture, (70, 40))


@pytest.mark.parametrize("image, size, options, error, text", [
    ([[[1, 2, 3]]], (2, 2), {}, TypeError, "int64"),
    (np.zeros((4, 4, 3), np.float32), (2, 2), {}, TypeError, "float32"),
    (np.zeros((4, 4), np.uint8), (2, 2), {}, TypeError, r"\(4, 4\)"),
    (np.zeros((4, 4, 4), np.uint8), (2, 2), {}, TypeError, "3 channels, not 4"),
    (np.zeros((1, 4, 4, 3), np.uint8), (2, 2), {}, TypeError, r"\(1, 4, 4, 3\)"),
    (np.zeros((4, 4, 3), np.uint8), 640, {}, TypeError, "640"),
    (np.zeros((4, 4, 3), np.uint8), (1.5, 2), {}, TypeError, "1.5"),
    (np.zeros((4, 4, 3), np.uint8), (True, 2), {}, TypeError, "True"),
    (np.zeros((4, 4, 3), np.uint8), "64x48", {}, TypeError, "64x48"),
    (np.zeros((4, 4, 3), np.uint8), (1, 2, 3), {}, TypeError, r"\(1, 2, 3\)"),
    (np.zeros((4, 4, 3), np.uint8), (0, 5), {}, ValueError, "width 0"),
    (np.zeros((4, 4, 3), np.uint8), (5, -1), {}, ValueError, "height -1"),
    (np.zeros((4, 4, 3), np.uint8), (2**31, 1), {}, ValueError, "2147483648"),
    (np.zeros((0, 4, 3), np.uint8), (2, 2), {"method": "nearest"}, ValueError, "height 0"),
    (np.zeros((4, 4, 3), np.uint8), (2, 2), {"method": "cubic"}, ValueError, "'cubic'"),
    (np.zeros((4, 4, 3), np.uint8), (2, 2), {"method": "nearest", "antialias": True},
     ValueError, "antialias"),
    (np.zeros((5, 1, 3), np.uint8), (2, 2), {}, ValueError, "1x5"),
    (np.zeros((1, 5, 3), np.uint8), (2, 2), {"antialias": True}, ValueError, "5x1"),
    # Sizes whose record or work buffer the library would refuse.
    (np.zeros((4, 4, 3), np.uint8), (100_000_000, 1), {}, ValueError, r"\(100000000, 1\)"),
    (np.zeros((4, 4, 3), np.uint8), (1, 268_435_400), {}, ValueError, r"\(1, 268435400\)"),
    (np.zeros((4, 4, 3), np.uint8), (600_000_000, 1), {"method": "nearest"}, ValueError,
     r"\(600000000, 1\)"),
])
def test_refusals_name_the_offending_value(image, size, options, error, text):
    with pytest.raises(error, match=text):
        zelk.resize(image, size, **options)


def test_a_zero_from_the_library_is_raised():
    # With the address space capped, the output array fits but the
    # library's 320 MB record for a 80000000-wide destination does not.
    script = """
import resource, numpy as np, zelkimageutils as zelk
out = np.empty((1, 80_000_000, 3), np.uint8)
out[:] = 7
with open("/proc/self/statm") as statm:
    used = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (used + (300 << 20), resource.RLIM_INFINITY))
try:
    zelk.resize(np.zeros((2, 2, 3), np.uint8), (80_000_000, 1), method="nearest", out=out)
except zelk.LibraryError as error:
    print("raised:", error, "untouched:", bool((out == 7).all()))
del out
# A new result, twice: the second call's sizes have passed the checks.
for call in range(2):
    try:
        zelk.resize(np.zeros((2, 2, 3), np.uint8), (80_000_000, 1), method="nearest")
    except zelk.LibraryError as error:
        print("new result, call %d raised:" % call, error)
"""
    env = {k: v for k, v in os.environ.items() if k != "ZELK_LIBRARY"}
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "raised: ResizeRGB24Nearest returned 0 for 2x2 to 80000000x1" in done.stdout
    assert "untouched: True" in done.stdout
    for call in range(2):
        assert "call %d raised: ResizeRGB24Nearest returned 0" % call in done.stdout


@pytest.mark.parametrize("accepted, image, size, error, text", [
    ((4, 4), np.zeros((4, 4, 3), np.float32), (2, 2), TypeError, "float32"),
    ((1, 2), np.zeros((4, 4, 3), np.uint8), (True, 2), TypeError, "True"),
    ((2, 2), np.zeros((4, 4, 3), np.uint8), (2.0, 2), TypeError, "2.0"),
    ((2, 2), np.zeros((4, 4, 3), np.uint8), [2, 2, 2], TypeError, r"\[2, 2, 2\]"),
    ((2, 2), np.zeros((4, 4, 4), np.uint8), (2, 2), TypeError, "3 channels, not 4"),
    ((2, 2), np.zeros((4, 4, 3), np.uint8)[:, :, None], (2, 2), TypeError, "shape"),
    ((2, 2), np.zeros((4, 4, 3), np.uint8), (2, 2), ValueError, "antialias"),
])
def test_sizes_accepted_before_do_not_let_other_calls_through(accepted, image, size, error,
                                                               text):
    # A call at sizes that passed every check before skips them: anything
    # else about the next call must still be checked.
    zelk.resize(np.zeros((4, 4, 3), np.uint8), accepted, method="nearest")
    with pytest.raises(error, match=text):
        zelk.resize(image, size, method="nearest", antialias=error is ValueError)


def test_repeated_sizes_give_the_same_bytes_on_every_layout(rng):
    image = rng.integers(0, 256, (37, 41, 3), np.uint8)
    for method in ("bilinear", "nearest"):
        first = zelk.resize(image, (29, 53), method=method)
        for view in (image, image[::-1], image[:, ::-1], np.asfortranarray(image),
                     read_only(image)):
            again = zelk.resize(view, (29, 53), method=method)
            assert np.array_equal(again, zelk.resize(np.ascontiguousarray(view), (29, 53),
                                                     method=method))
        assert np.array_equal(zelk.resize(image, (29, 53), method=method), first)
