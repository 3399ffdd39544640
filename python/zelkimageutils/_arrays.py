"""numpy arrays as the library sees images: a pointer to row 0 and a signed
row step in bytes, checked before any call so that nothing reaches the
library that could make it read or write outside the arrays."""
import ctypes
import operator
from typing import Any, Hashable, Optional, Sequence, Set, Tuple

import numpy as np

INT32_MAX = 2**31 - 1
UINT8 = np.dtype(np.uint8)
# The conversions write a large result past the caches, which halves the
# time of a 4K frame, only where it starts on a 32-byte boundary; numpy
# aligns its arrays to 16 bytes.
_CACHE_LINE = 64


def as_uint8_array(value: Any, name: str, ndim: int, shape_text: str) -> np.ndarray:
    """`value` (an ndarray, or anything numpy.asarray takes) as a uint8 array
    of `ndim` dimensions; TypeError otherwise."""
    array = value if isinstance(value, np.ndarray) else np.asarray(value)
    if array.dtype != UINT8:
        raise TypeError("%s must be an array of uint8, not %s" % (name, array.dtype))
    if array.ndim != ndim:
        raise TypeError("%s must have the shape %s, not %s" % (name, shape_text, array.shape))
    return array


# How many call shapes remember_checked keeps: a batch repeats a few, and a
# program that makes ever new ones must not grow without bound.
_CHECKED_MOST = 4096


def remember_checked(checked: Set[Hashable], key: Hashable) -> None:
    """Adds `key`, a call shape that passed every check, to `checked`, so
    that the next call of that shape may skip the checks."""
    if len(checked) >= _CHECKED_MOST:
        checked.clear()
    checked.add(key)


def check_side(value: int, name: str, least: int = 1) -> None:
    if value < least:
        raise ValueError("%s %d is below %d" % (name, value, least))
    if value > INT32_MAX:
        raise ValueError("%s %d does not fit the library's 32-bit sizes" % (name, value))


def _fits_int32(step: int) -> bool:
    return -INT32_MAX - 1 <= step <= INT32_MAX


def readable_rows(array: np.ndarray, pixel_bytes: int) -> Tuple[np.ndarray, int]:
    """The array (2-D, or 3-D with `pixel_bytes` channels) and the row step
    the library reads it with. Rows may be any distance apart, negative
    included; an array whose bytes are not contiguous within a row, or
    whose step does not fit 32 bits, is copied once into packed rows."""
    strides = array.strides
    step = strides[0]
    packed_row = strides[1] == pixel_bytes and (pixel_bytes == 1 or strides[2] == 1)
    if packed_row and array.shape[0] == 1:
        return array, pixel_bytes * array.shape[1]  # one row: its step is never used
    if not packed_row or not _fits_int32(step):
        # Packed rows of an image whose sizes were checked fit 32 bits.
        array = np.ascontiguousarray(array)
        step = array.strides[0]
    return array, step


def check_row_bytes(row_bytes: int) -> None:
    if row_bytes > INT32_MAX:
        raise ValueError("rows of %d bytes do not fit the library's 32-bit steps" % row_bytes)


def size_pair(size: Any) -> Tuple[int, int]:
    """(width, height) from a pair of integers; TypeError otherwise."""
    try:
        width, height = size
        return _whole(width), _whole(height)
    except (TypeError, ValueError):
        raise TypeError("size must be a pair of integers (width, height), not %r" % (size,)) from None


def _whole(value: Any) -> int:
    if isinstance(value, bool):
        raise TypeError("a size is not a bool")
    return operator.index(value)


def new_image(height: int, width: int, aligned: bool) -> np.ndarray:
    """A height x width x 3 array, starting on a cache line if `aligned`."""
    if not aligned:
        return np.empty((height, width, 3), UINT8)
    size = 3 * height * width
    block = np.empty(size + _CACHE_LINE - 1, UINT8)
    start = -address(block) % _CACHE_LINE
    return block[start:start + size].reshape(height, width, 3)


def destination(out: Optional[np.ndarray], written: Tuple[int, int],
                accepted: Sequence[Tuple[int, int]], sources: Sequence[np.ndarray],
                aligned: bool = False) -> Tuple[np.ndarray, np.ndarray, int]:
    """The array to return, the array the library writes and its row step.

    Without `out` both are a new packed array of the `written` height and
    width. With `out` (height x width x 3, uint8, writeable, of one of the
    `accepted` shapes) the library writes into it directly when its pixels
    are packed within each row, its rows do not overlap and it shares no
    memory with a source; otherwise into a packed temporary of the written
    size, which copy_back then copies into `out`. New arrays start on a
    cache line if `aligned`."""
    height, width = written
    if out is None:
        array = new_image(height, width, aligned)
        return array, array, 3 * width
    if not isinstance(out, np.ndarray):
        raise TypeError("out must be a numpy array, not %s" % type(out).__name__)
    if out.dtype != UINT8:
        raise TypeError("out must be an array of uint8, not %s" % out.dtype)
    if out.ndim != 3 or out.shape[2] != 3:
        raise TypeError("out must have the shape (height, width, 3), not %s" % (out.shape,))
    if out.shape[:2] not in accepted:
        wanted = " or ".join(str((h, w, 3)) for h, w in accepted)
        raise ValueError("out has the shape %s; this call writes %s" % (out.shape, wanted))
    if not out.flags.writeable:
        raise ValueError("out is read-only")
    step, pixel, channel = out.strides
    if height == 1:
        step = 3 * width
    direct = (pixel == 3 and channel == 1 and _fits_int32(step) and
              (height == 1 or abs(step) >= 3 * out.shape[1]) and
              not any(np.may_share_memory(out, source) for source in sources))
    if direct:
        return out, out, step
    return out, new_image(height, width, aligned), 3 * width


def copy_back(result: np.ndarray, target: np.ndarray) -> np.ndarray:
    """`result`, holding what the library wrote into `target`."""
    if target is not result:
        result[:target.shape[0], :target.shape[1]] = target
    return result


# A one-byte ctypes view of an array's buffer gives its address about three
# times sooner than ``array.ctypes``, which builds a helper object per call;
# with several threads that time holds the interpreter's lock. The buffer
# protocol lends only writeable arrays contiguous in memory order.
_FIRST_BYTE = ctypes.c_char.from_buffer
_ADDRESS_OF = ctypes.addressof


def address(array: np.ndarray) -> int:
    """Address of the array's first element (row 0, column 0)."""
    try:
        return _ADDRESS_OF(_FIRST_BYTE(array))
    except (TypeError, ValueError):
        # Read-only, empty, or not contiguous (a bottom-up view, say).
        return array.ctypes.data


def packed_out_address(out: Any, height: int, width: int, lowest: int, end: int) -> Optional[int]:
    """The address of `out` where the library may write it directly, found
    in a few steps: a packed, writeable (height, width, 3) uint8 ndarray
    whose bytes lie outside the source's, from address `lowest` to `end`.
    None otherwise (read-only, another layout, overlapping), for the full
    checks of destination() to refuse it or write through a temporary."""
    if not (type(out) is np.ndarray and out.dtype is UINT8 and out.shape == (height, width, 3)
            and out.strides == (3 * width, 3, 1)):
        return None
    try:
        start = _ADDRESS_OF(_FIRST_BYTE(out))
    except TypeError:
        return None
    if start < end and lowest < start + 3 * width * height:
        return None
    return start

