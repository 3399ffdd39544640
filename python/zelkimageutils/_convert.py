"""i420_to_bgr() and i420_to_rgb(): the library's YUV 4:2:0 conversions, from
three planes or from one frame as OpenCV and FFmpeg hold it."""
import warnings
from typing import Any, Optional, Set, Tuple

import numpy as np
import numpy.typing as npt

from . import _arrays, _native
from ._errors import LibraryError, OddSizeWarning

Planes = Tuple[np.ndarray, np.ndarray, np.ndarray]

_UINT8 = _arrays.UINT8
# Packed (height * 3 / 2) x width frames whose shape passed every check, by
# (rows, width): a video's frames repeat one shape, so such a frame skips
# the checks (see _convert()).
_CHECKED_FRAMES: Set[Tuple[int, int]] = set()


def _chroma_shape(width: int, height: int) -> Tuple[int, int]:
    return (height + 1) // 2, (width + 1) // 2


def _flat_frame(frame: np.ndarray, size: Any) -> Tuple[Planes, int, int]:
    """A 1-D frame of `size`: the Y plane, then U and V of ((height + 1) // 2)
    rows of ((width + 1) // 2) bytes each, packed (FFmpeg's yuv420p)."""
    width, height = _arrays.size_pair(size)
    _arrays.check_side(width, "width")
    _arrays.check_side(height, "height")
    chroma_height, chroma_width = _chroma_shape(width, height)
    luma, chroma = width * height, chroma_width * chroma_height
    if frame.size != luma + 2 * chroma:
        raise ValueError("a %dx%d frame holds %d bytes, not %d"
                         % (width, height, luma + 2 * chroma, frame.size))
    frame = np.ascontiguousarray(frame)
    return ((frame[:luma].reshape(height, width),
             frame[luma:luma + chroma].reshape(chroma_height, chroma_width),
             frame[luma + chroma:].reshape(chroma_height, chroma_width)), width, height)


def _stacked_frame(frame: np.ndarray) -> Tuple[Planes, int, int]:
    """A (height * 3 / 2) x width frame (OpenCV's I420): height rows of Y, then
    the U and V planes one after the other, each packed, in the rows below."""
    rows, width = frame.shape
    if rows % 3 != 0 or width % 2 != 0 or rows == 0:
        raise ValueError("an I420 frame of shape (height * 3 / 2, width) needs a row count "
                         "divisible by 3 and an even width, not %s; pass the three planes for "
                         "odd sizes" % (frame.shape,))
    height = rows // 3 * 2
    frame = np.ascontiguousarray(frame)
    chroma_height, chroma_width = height // 2, width // 2
    flat = frame.reshape(-1)
    luma, chroma = width * height, chroma_width * chroma_height
    return ((frame[:height],
             flat[luma:luma + chroma].reshape(chroma_height, chroma_width),
             flat[luma + chroma:].reshape(chroma_height, chroma_width)), width, height)


def _three_planes(y: Any, u: Any, v: Any) -> Tuple[Planes, int, int]:
    luma = _arrays.as_uint8_array(y, "y", 2, "(height, width)")
    height, width = luma.shape
    wanted = _chroma_shape(width, height)
    chroma = []
    for name, plane in (("u", u), ("v", v)):
        plane = _arrays.as_uint8_array(plane, name, 2, "(height, width)")
        if plane.shape != wanted:
            raise ValueError("%s has the shape %s; a %dx%d frame has chroma planes of %s"
                             % (name, plane.shape, width, height, wanted))
        chroma.append(plane)
    return (luma, chroma[0], chroma[1]), width, height


def _frame_planes(y: Any, u: Any, v: Any, size: Any) -> Tuple[Planes, int, int]:
    if (u is None) != (v is None):
        raise TypeError("give both chroma planes u and v, or neither (one whole frame in y)")
    if u is not None:
        if size is not None:
            raise TypeError("size is for a flat frame; three planes carry their own size")
        return _three_planes(y, u, v)
    if isinstance(y, (bytes, bytearray, memoryview)):
        y = np.frombuffer(y, np.uint8)
    frame = y if isinstance(y, np.ndarray) else np.asarray(y)
    if frame.ndim == 1:
        if size is None:
            raise TypeError("a flat frame needs size=(width, height)")
        frame = _arrays.as_uint8_array(frame, "frame", 1, "(bytes,)")
        return _flat_frame(frame, size)
    if size is not None:
        raise TypeError("size is for a flat frame, not one of shape %s" % (frame.shape,))
    frame = _arrays.as_uint8_array(frame, "frame", 2, "(height * 3 / 2, width)")
    return _stacked_frame(frame)


def _refused(function: Any, width: int, height: int) -> LibraryError:
    return LibraryError("%s returned 0 for %dx%d" % (function.__name__, width, height))


def _checked_frame(function: Any, frame: Any, out: Any) -> Optional[np.ndarray]:
    """The common call in as few steps as it takes, or None for _convert()
    to take its full path: a packed stacked frame of a shape already
    checked, into a new array or into a packed, writeable `out` apart from
    the frame. With several threads every step here holds the interpreter's
    lock while the others wait for it."""
    if not (type(frame) is np.ndarray and frame.dtype is _UINT8 and frame.ndim == 2
            and frame.shape in _CHECKED_FRAMES):
        return None
    rows, width = frame.shape
    if frame.strides != (width, 1):
        return None
    height = rows // 3 * 2
    luma = _arrays.address(frame)
    if out is None:
        target = _arrays.new_image(height, width, True)
        destination = _arrays.address(target)
    else:
        destination = _arrays.packed_out_address(out, height, width, luma, luma + rows * width)
        if destination is None:
            return None
        target = out
    chroma = luma + width * height
    if function(_native.Planes(luma, chroma, chroma + width * height // 4),
                _native.Steps(width, width // 2, width // 2), destination, 3 * width, width,
                height) != 1:
        raise _refused(function, width, height)
    return target


def _convert(function: Any, y: Any, u: Any, v: Any, size: Any,
             out: Optional[np.ndarray]) -> npt.NDArray[np.uint8]:
    if u is None and v is None and size is None:
        result = _checked_frame(function, y, out)
        if result is not None:
            return result
    planes, width, height = _frame_planes(y, u, v, size)
    if width < 2 or height < 2:
        raise ValueError("a %dx%d frame has no even part to convert (2x2 at least)"
                         % (width, height))
    _arrays.check_side(width, "width")
    _arrays.check_side(height, "height")
    _arrays.check_row_bytes(3 * width)
    even_width, even_height = width & ~1, height & ~1
    if (even_width, even_height) != (width, height):
        warnings.warn("a %dx%d frame is odd: only its even part, %dx%d, is converted"
                      % (width, height, even_width, even_height), OddSizeWarning, stacklevel=3)
    if (u is None and size is None and type(y) is np.ndarray and y.ndim == 2
            and (even_width, even_height) == (width, height)):
        _arrays.remember_checked(_CHECKED_FRAMES, y.shape)
    rows = [_arrays.readable_rows(plane, 1) for plane in planes]
    result, target, target_step = _arrays.destination(
        out, (even_height, even_width), ((even_height, even_width), (height, width)),
        [plane for plane, _ in rows], aligned=True)
    # The even size makes the library's 1 mean success: with the odd size
    # it would convert the same even part and report 0.
    if function(_native.Planes(*(_arrays.address(plane) for plane, _ in rows)),
                _native.Steps(*(step for _, step in rows)), _arrays.address(target),
                target_step, even_width, even_height) != 1:
        raise _refused(function, even_width, even_height)
    return _arrays.copy_back(result, target)


_FORMS = """
    The frame is either three planes, `y` (height x width) and `u`, `v`
    (((height + 1) // 2) x ((width + 1) // 2) each), with rows any number of
    bytes apart in either direction; or one frame in `y`: a 2-D array of
    (height * 3 / 2) x width (OpenCV's I420, even sizes), or a 1-D array or
    bytes of the Y, U and V planes packed one after the other (FFmpeg's
    yuv420p) with `size` = (width, height). Planes whose bytes are not
    packed within a row are copied once.

    An odd width or height converts the even part, as the library does,
    with an OddSizeWarning: the result is (height & ~1) x (width & ~1) x 3;
    an `out` of the full (height, width, 3) keeps its last odd column or
    row as it was. `out` may also be the even shape; one whose pixels are
    not packed within a row, or that overlaps a plane, is written through a
    temporary. A new result starts on a 64-byte boundary: from 512 KiB on,
    the library writes a result whose rows start on 32-byte boundaries past
    the caches, in about half the time of a 4K frame otherwise.

    With u = U - 128 and v = V - 128: R = Y + 1.140 v, G = Y - 0.394 u -
    0.581 v, B = Y + 2.032 u, the samples taken as stored (full range, no
    offset of 16), each 2x2 block sharing one U and V. Without SSE2 the
    library computes 32-bit integers with the factors 74711, 25821, 38076
    and 133169 over 65536 and an arithmetic shift, clamped to 0-255; with
    SSE2 it computes in 16-bit lanes with 13-bit factors, and one channel
    can differ by one from the 32-bit result.

    TypeError: a plane or frame that is not uint8 of the shapes above, one
    chroma plane without the other, `size` where it does not belong or not
    a pair of integers, `out` not uint8 of shape (H, W, 3). ValueError:
    chroma planes or a frame of the wrong size, a frame below 2x2, `out` of
    another size or read-only. LibraryError: the library returned 0.
"""


def i420_to_bgr(y: npt.ArrayLike, u: Optional[npt.ArrayLike] = None,
                v: Optional[npt.ArrayLike] = None, *, size: Optional[Tuple[int, int]] = None,
                out: Optional[npt.NDArray[np.uint8]] = None) -> npt.NDArray[np.uint8]:
    """Convert a YUV 4:2:0 (I420) frame to packed B, G, R bytes; returns a new
    H x W x 3 array, or `out` filled. In the 32-bit arithmetic below all
    three channels are rounded down.
    """
    return _convert(_native.convert_to_bgr, y, u, v, size, out)


def i420_to_rgb(y: npt.ArrayLike, u: Optional[npt.ArrayLike] = None,
                v: Optional[npt.ArrayLike] = None, *, size: Optional[Tuple[int, int]] = None,
                out: Optional[npt.NDArray[np.uint8]] = None) -> npt.NDArray[np.uint8]:
    """Convert a YUV 4:2:0 (I420) frame to packed R, G, B bytes; returns a new
    H x W x 3 array, or `out` filled. In the 32-bit arithmetic below R and B
    are rounded to nearest (halves up), G down.
    """
    return _convert(_native.convert_to_rgb, y, u, v, size, out)


i420_to_bgr.__doc__ += _FORMS
i420_to_rgb.__doc__ += _FORMS
