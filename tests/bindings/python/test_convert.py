"""i420_to_bgr() and i420_to_rgb() against the exports called directly on
packed planes: the three frame forms, plane layouts, odd sizes (the even
part, a warning, an odd edge of `out` untouched), colours the equations
fix at every tier, and each refusal."""
import warnings

import numpy as np
import pytest

import zelkimageutils as zelk
from conftest import random_frame, read_only

CONVERSIONS = [("bgr", zelk.i420_to_bgr), ("rgb", zelk.i420_to_rgb)]
IDS = [order for order, _ in CONVERSIONS]
# The sizes of the C export tests (whole groups, leftovers, both) and the
# hot 640x480, 1080p and 4K frames.
EVEN_SIZES = [(2, 2), (16, 4), (18, 6), (46, 10), (64, 8), (1920, 36), (640, 480), (1920, 1080),
              (3840, 2160)]
ODD_SIZES = [(31, 5), (5, 4), (4, 3), (1917, 35), (7, 6), (3, 3)]


def stacked(y, u, v):
    """OpenCV's I420 frame: (height * 3 / 2) x width, Y then U then V."""
    return np.concatenate([y.ravel(), u.ravel(), v.ravel()]).reshape(-1, y.shape[1])


def flat(y, u, v):
    return np.concatenate([y.ravel(), u.ravel(), v.ravel()])


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
@pytest.mark.parametrize("size", EVEN_SIZES, ids=["%dx%d" % s for s in EVEN_SIZES])
def test_every_frame_form_equals_the_export(rng, exports, order, convert, size):
    y, u, v = random_frame(rng, *size)
    expected = exports.convert(y, u, v, order)
    width, height = size
    # The stacked frame twice: the second call's shape has passed the checks;
    # then read-only, which the fast path addresses another way.
    read_only = stacked(y, u, v)
    read_only.setflags(write=False)
    for result in (convert(y, u, v), convert(stacked(y, u, v)), convert(stacked(y, u, v)),
                   convert(read_only),
                   convert(padded(stacked(y, u, v), 7)), convert(flat(y, u, v), size=size),
                   convert(flat(y, u, v).tobytes(), size=size)):
        assert result.shape == (height, width, 3)
        assert np.array_equal(result, expected)


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
def test_a_shape_accepted_before_does_not_let_other_frames_through(order, convert):
    convert(np.zeros((12, 8), np.uint8))
    for frame, options, error, text in [
            (np.zeros((12, 8), np.float32), {}, TypeError, "float32"),
            (np.zeros((12, 8), np.uint8), {"size": (8, 8)}, TypeError, "size"),
            (np.zeros((12, 8), np.uint8), {"out": np.zeros((8, 9, 3), np.uint8)}, ValueError,
             r"\(8, 9, 3\)"),
            (np.zeros((12, 8), np.uint8), {"out": read_only(np.zeros((8, 8, 3), np.uint8))},
             ValueError, "read-only")]:
        with pytest.raises(error, match=text):
            convert(frame, **options)


def bottom_up(plane):
    return np.ascontiguousarray(plane[::-1])[::-1]


def padded(plane, extra):
    rows = np.zeros((plane.shape[0], plane.shape[1] + extra), np.uint8)
    rows[:, :plane.shape[1]] = plane
    return rows[:, :plane.shape[1]]


def every_other_column(plane):
    wide = np.zeros((plane.shape[0], 2 * plane.shape[1]), np.uint8)
    wide[:, ::2] = plane
    return wide[:, ::2]


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
def test_plane_layouts_give_the_packed_result(rng, exports, order, convert):
    y, u, v = random_frame(rng, 86, 46)
    expected = exports.convert(y, u, v, order)
    layouts = [(bottom_up(y), padded(u, 3), bottom_up(padded(v, 5))),
               (padded(y, 1), bottom_up(u), v),
               (every_other_column(y), u, np.asfortranarray(v)),
               (y, every_other_column(u), every_other_column(v))]
    for planes in layouts:
        assert np.array_equal(convert(*planes), expected)
    # A (height * 3 / 2) x width frame that is a view of a larger array.
    frame = np.zeros((69, 90), np.uint8)
    frame[:, :86] = stacked(y, u, v)
    assert np.array_equal(convert(frame[:, :86]), expected)


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
@pytest.mark.parametrize("size", ODD_SIZES, ids=["%dx%d" % s for s in ODD_SIZES])
def test_odd_sizes_convert_the_even_part_with_a_warning(rng, exports, order, convert, size):
    width, height = size
    y, u, v = random_frame(rng, width, height)
    expected = exports.convert(y, u, v, order)
    even = (height & ~1, width & ~1)
    with pytest.warns(zelk.OddSizeWarning, match="%dx%d frame is odd.*%dx%d" % (
            width, height, even[1], even[0])):
        result = convert(y, u, v)
    assert result.shape == even + (3,)
    assert np.array_equal(result, expected)
    with pytest.warns(zelk.OddSizeWarning):
        assert np.array_equal(convert(flat(y, u, v), size=size), expected)
    # An out of the full size keeps its odd column and row as they were.
    out = np.full((height, width, 3), 0xA5, np.uint8)
    with pytest.warns(zelk.OddSizeWarning):
        assert convert(y, u, v, out=out) is out
    assert np.array_equal(out[:even[0], :even[1]], expected)
    assert (out[even[0]:] == 0xA5).all() and (out[:, even[1]:] == 0xA5).all()


FRAME_BYTES, RESULT_BYTES = 60 * 40, 3 * 40 * 40


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
@pytest.mark.parametrize("out_start", [0, 1, RESULT_BYTES + 100, RESULT_BYTES + FRAME_BYTES - 1,
                                       RESULT_BYTES + FRAME_BYTES],
                         ids=["just before", "last byte on the first", "inside",
                              "first byte on the last", "just after"])
def test_packed_out_near_a_stacked_frame_of_a_shape_checked_before(rng, exports, order, convert,
                                                                   out_start):
    # The frame from byte RESULT_BYTES of one buffer, and a packed out from
    # out_start: the shape has passed the checks, so only the bounds of the
    # two tell whether the library may write out directly.
    y, u, v = random_frame(rng, 40, 40)
    expected = exports.convert(y, u, v, order)
    memory = np.zeros(2 * (FRAME_BYTES + RESULT_BYTES), np.uint8)
    frame = memory[RESULT_BYTES:RESULT_BYTES + FRAME_BYTES].reshape(60, 40)
    frame[...] = stacked(y, u, v)
    convert(frame)
    out = memory[out_start:out_start + RESULT_BYTES].reshape(40, 40, 3)
    assert convert(frame, out=out) is out
    assert np.array_equal(out, expected)


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
def test_out_written_in_place_or_through_a_temporary(rng, exports, order, convert):
    y, u, v = random_frame(rng, 40, 30)
    expected = exports.convert(y, u, v, order)
    for out in (np.zeros((30, 40, 3), np.uint8)[::-1], np.zeros((30, 80, 3), np.uint8)[:, ::2]):
        assert convert(y, u, v, out=out) is out
        assert np.array_equal(out, expected)
    # Writing over its own luma plane: the planes are read as they were.
    frame = np.zeros((30, 120), np.uint8)
    frame[:, :40] = y
    out = frame.reshape(30, 40, 3)
    assert convert(frame[:, :40], u, v, out=out) is out
    assert np.array_equal(out, expected)


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
def test_greys_and_black_come_out_as_the_equations_say(order, convert):
    # U = V = 128: R = G = B = Y at every tier; Y = U = V = 0: G = 124, R = B = 0.
    luma = np.tile(np.arange(256, dtype=np.uint8), (2, 1))
    grey = np.full((1, 128), 128, np.uint8)
    result = convert(luma, grey, grey)
    assert (result == np.arange(256, dtype=np.uint8)[None, :, None]).all()
    zero = np.zeros((2, 2), np.uint8)
    black = convert(zero, zero[:1, :1], zero[:1, :1])
    assert (black[..., 1] == 124).all() and (black[..., [0, 2]] == 0).all()


def planes(width=8, height=6):
    chroma = ((height + 1) // 2, (width + 1) // 2)
    return np.zeros((height, width), np.uint8), np.zeros(chroma, np.uint8), np.zeros(chroma, np.uint8)


Y, U, V = planes()
REFUSALS = [
    ((Y.astype(np.int16), U, V), {}, TypeError, "int16"),
    ((Y, U.astype(np.float64), V), {}, TypeError, "u must be an array of uint8, not float64"),
    ((Y[..., None], U, V), {}, TypeError, r"\(6, 8, 1\)"),
    ((Y, U[0], V), {}, TypeError, r"u must have the shape"),
    ((Y, U), {}, TypeError, "both chroma planes"),
    ((Y, None, V), {}, TypeError, "both chroma planes"),
    ((Y, U, V), {"size": (8, 6)}, TypeError, "three planes carry their own size"),
    ((Y, U[:2], V), {}, ValueError, r"u has the shape \(2, 4\).*\(3, 4\)"),
    ((Y, U, V[:, :3]), {}, ValueError, r"v has the shape \(3, 3\)"),
    (planes(1, 6), {}, ValueError, "1x6 frame has no even part"),
    (planes(6, 1), {}, ValueError, "6x1 frame has no even part"),
    ((np.zeros((9, 8), np.uint8),), {"size": (8, 6)}, TypeError, "size is for a flat frame"),
    ((np.zeros(72, np.uint8),), {}, TypeError, "needs size=.width, height."),
    ((np.zeros(72, np.uint8),), {"size": (8, 7)}, ValueError, "8x7 frame holds 88 bytes, not 72"),
    ((np.zeros(72, np.uint8),), {"size": "8x6"}, TypeError, "pair of integers"),
    ((np.zeros(72, np.uint8),), {"size": (0, 6)}, ValueError, "width 0"),
    ((np.zeros((10, 8), np.uint8),), {}, ValueError, r"divisible by 3.*\(10, 8\)"),
    ((np.zeros((9, 7), np.uint8),), {}, ValueError, r"even width.*\(9, 7\)"),
    ((np.zeros((0, 8), np.uint8),), {}, ValueError, r"\(0, 8\)"),
    ((np.zeros((3, 3, 3, 3), np.uint8),), {}, TypeError, r"\(3, 3, 3, 3\)"),
    ((b"\0" * 72,), {"size": (8, 5)}, ValueError, "8x5 frame holds 64 bytes, not 72"),
    ((Y, U, V), {"out": np.zeros((6, 7, 3), np.uint8)}, ValueError, r"\(6, 7, 3\)"),
    ((Y, U, V), {"out": np.zeros((6, 8), np.uint8)}, TypeError, r"\(6, 8\)"),
    ((Y, U, V), {"out": np.zeros((6, 8, 3), np.int8)}, TypeError, "int8"),
]


@pytest.mark.parametrize("order, convert", CONVERSIONS, ids=IDS)
@pytest.mark.parametrize("arguments, options, error, text", REFUSALS)
def test_refusals_name_the_offending_value(order, convert, arguments, options, error, text):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(error, match=text):
            convert(*arguments, **options)
