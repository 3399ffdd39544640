"""The calls of the C exports that zelk_msvc_host_reference prints (inputs
filled as tests/windows/msvc_host/cases.h fills them; every byte of a
sentinel-filled destination buffer, row padding and margin included), made
again through the package on numpy views with the same memory layout:
bottom-up and padded rows, an odd size, a refused source."""
import os
import re
import subprocess
import warnings

import numpy as np
import pytest
from numpy.lib.stride_tricks import as_strided

import zelkimageutils as zelk

SRC_BYTES, PLANE_BYTES, DST_BYTES, SENTINEL = 16 * 12 * 3, 12 * 8, 512, 0xEE
LINE = re.compile(r"^(?P<label>[^:]+?)(?:: (?P<w>\d+)x(?P<h>\d+) "
                  r"(?:step (?P<ss>-?\d+) to (?P<dw>\d+)x(?P<dh>\d+) step (?P<ds>-?\d+)|"
                  r"steps (?P<ys>-?\d+)/(?P<cs>-?\d+) dst step (?P<cds>-?\d+)))? "
                  r"result (?P<result>-?\d+) dst (?P<dst>[0-9a-f]+)$")


def reference_lines():
    output = subprocess.run([os.environ["ZELK_REFERENCE"]], capture_output=True, text=True,
                            check=True).stdout
    return [LINE.match(line) for line in output.splitlines()]


LINES = list(enumerate(reference_lines()))


def filled(count, seed):
    """The C program's buffer filler: a 32-bit linear congruential sequence."""
    out = bytearray(count)
    for i in range(count):
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (seed >> 16) & 0xFF
    return np.frombuffer(bytes(out), np.uint8).copy()


def view(buffer, rows, columns, step, channels=None):
    """The image of `rows` rows, `step` bytes apart, stored in `buffer` as
    the C program stores it: row 0 first, or last when the step is negative."""
    start = -step * (rows - 1) if step < 0 else 0
    shape = (rows, columns) + ((channels,) if channels else ())
    strides = (step,) + ((channels, 1) if channels else (1,))
    return as_strided(buffer[start:], shape, strides)


def number(match, name):
    return int(match.group(name))


def resize_case(index, match):
    src = filled(SRC_BYTES, 0x5EED0000 + index)
    dst = np.full(DST_BYTES, SENTINEL, np.uint8)
    width, height = number(match, "w"), number(match, "h")
    dst_width, dst_height = number(match, "dw"), number(match, "dh")
    image = view(src, height, width, number(match, "ss"), 3)
    out = view(dst, dst_height, dst_width, number(match, "ds"), 3)
    method = "nearest" if match.group("label").startswith("ResizeRGB24Nearest") else "bilinear"
    if number(match, "result") == 0:
        with pytest.raises(ValueError, match="%dx%d" % (width, height)):
            zelk.resize(image, (dst_width, dst_height), method=method, out=out)
    else:
        assert zelk.resize(image, (dst_width, dst_height), method=method, out=out) is out
    return dst


def convert_case(index, match):
    luma = filled(PLANE_BYTES + 64, 0x7E110000 + index)
    u_plane = filled(PLANE_BYTES, 0x0A0A0000 + index)
    v_plane = filled(PLANE_BYTES, 0xB0B00000 + index)
    dst = np.full(DST_BYTES, SENTINEL, np.uint8)
    width, height = number(match, "w"), number(match, "h")
    chroma_rows, chroma_columns = (height + 1) // 2, (width + 1) // 2
    planes = (view(luma, height, width, number(match, "ys")),
              view(u_plane, chroma_rows, chroma_columns, number(match, "cs")),
              view(v_plane, chroma_rows, chroma_columns, number(match, "cs")))
    out = view(dst, height, width, number(match, "cds"), 3)
    convert = zelk.i420_to_bgr if "ToBGR" in match.group("label") else zelk.i420_to_rgb
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert convert(*planes, out=out) is out
    odd = (width | height) & 1
    assert [w.category for w in caught] == ([zelk.OddSizeWarning] if odd else [])
    # The library reports 0 for an odd size, having converted the even part.
    assert number(match, "result") == (0 if odd else 1)
    return dst


# The C program also calls the exports with a null destination, which
# no array passed to the package can be.
CALLS = [(index, match) for index, match in LINES
         if match.group("w") and not match.group("label").endswith("null dst")]


@pytest.mark.parametrize("index, match", CALLS, ids=[m.group("label") for _, m in CALLS])
def test_the_package_writes_the_bytes_of_the_c_call(index, match):
    if match.group("label").startswith("Resize"):
        dst = resize_case(index, match)
    else:
        dst = convert_case(index, match)
    assert dst.tobytes().hex() == match.group("dst")


def test_version_is_the_c_exports_version():
    results = {m.group("label"): m.group("result") for _, m in LINES if not m.group("w")}
    assert zelk.version() == "%s.%s.%s" % (results["GetMajorVersion"],
                                           results["GetMinorVersion"],
                                           results["GetBugfixVersion"])


def test_the_reference_covers_every_export():
    names = {m.group("label").split()[0] for _, m in LINES}
    assert names == {"ResizeRGB24Nearest", "ResizeRGB24Linear", "ConvertYUV420ToBGR",
                     "ConvertYUV420ToRGB", "GetMajorVersion", "GetMinorVersion",
                     "GetBugfixVersion"}
