"""What the package's tests share: the installed package (never a library
named by ZELK_LIBRARY), the library's exports called directly on packed
buffers, and random pictures."""
import ctypes
import os
import zlib

os.environ.pop("ZELK_LIBRARY", None)

import numpy as np  # noqa: E402
import pytest  # noqa: E402

import zelkimageutils  # noqa: E402


class Exports:
    """The library the package loaded, called straight through ctypes on
    packed copies of the pixels: what the package must give back whatever
    the layout of its arrays."""

    def __init__(self, path):
        self._library = ctypes.CDLL(path)

    def resize(self, pixels, size, nearest=False):
        src = np.ascontiguousarray(pixels)
        height, width = src.shape[:2]
        dst_width, dst_height = size
        dst = np.zeros((dst_height, dst_width, 3), np.uint8)
        export = self._library.ResizeRGB24Nearest if nearest else self._library.ResizeRGB24Linear
        status = export(ctypes.c_void_p(src.ctypes.data), 3 * width, width, height,
                        ctypes.c_void_p(dst.ctypes.data), 3 * dst_width, dst_width, dst_height)
        assert status == 1, "the export itself refused %dx%d -> %s" % (width, height, size)
        return dst

    def convert(self, y, u, v, order):
        """The even part of the frame, converted with even sizes."""
        planes = [np.ascontiguousarray(plane) for plane in (y, u, v)]
        height, width = y.shape[0] & ~1, y.shape[1] & ~1
        dst = np.zeros((height, width, 3), np.uint8)
        export = (self._library.ConvertYUV420ToBGR if order == "bgr"
                  else self._library.ConvertYUV420ToRGB)
        pointers = (ctypes.c_void_p * 3)(*(plane.ctypes.data for plane in planes))
        steps = (ctypes.c_int32 * 3)(*(plane.strides[0] for plane in planes))
        status = export(pointers, steps, ctypes.c_void_p(dst.ctypes.data), 3 * width, width,
                        height)
        assert status == 1, "the export itself refused %dx%d" % (width, height)
        return dst


@pytest.fixture(scope="session")
def exports():
    return Exports(zelkimageutils.LIBRARY_PATH)


@pytest.fixture
def rng(request):
    # One stream per test, the same on every run.
    return np.random.default_rng(zlib.crc32(request.node.nodeid.encode()))


def random_picture(rng, width, height):
    return rng.integers(0, 256, (height, width, 3), dtype=np.uint8)


def random_frame(rng, width, height):
    """Y, U and V planes of an I420 frame (chroma rounded up for odd sizes)."""
    chroma = ((height + 1) // 2, (width + 1) // 2)
    return (rng.integers(0, 256, (height, width), dtype=np.uint8),
            rng.integers(0, 256, chroma, dtype=np.uint8),
            rng.integers(0, 256, chroma, dtype=np.uint8))


def read_only(array):
    """A read-only copy of `array`."""
    copy = array.copy()
    copy.setflags(write=False)
    return copy
