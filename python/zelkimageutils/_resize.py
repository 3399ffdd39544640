"""resize(): the library's two resize exports, and the antialiased
reduction built from repeated exact halvings."""
from typing import Any, Optional, Set, Tuple

import numpy as np
import numpy.typing as npt

from . import _arrays, _native
from ._errors import LibraryError

_METHODS = ("bilinear", "nearest")
# The library refuses a record or a work buffer of 2^31 bytes or more; the
# record takes 4 (nearest) or 8 (bilinear) bytes per destination row and
# column, each side rounded up to 32, plus 244; the work buffer 4 bytes per
# column and per row (each rounded up to 32 bytes) plus 64, and for
# bilinear two rows of 12 bytes per column (rounded up to 32 bytes).
_LIMIT = 2**31
# Sides below this are far inside every limit (the largest need is about
# 2**28 bytes), so the sums need not be made.
_FAR_INSIDE = 2**23


_UINT8 = _arrays.UINT8
_address = _arrays.address
# Calls whose sizes passed every check, by (method, antialias, source width
# and height, width, height): the checks depend on nothing else, and a batch
# repeats a few sizes, so such a call skips them (see resize()).
_CHECKED: Set[Tuple[str, bool, int, int, int, int]] = set()


def _align32(n: int) -> int:
    return (n + 31) & ~31


def _check_sizes(bilinear: bool, source: Tuple[int, int], target: Tuple[int, int]) -> None:
    src_width, src_height = source
    width, height = target
    if bilinear and (src_width < 2 or src_height < 2):
        raise ValueError("bilinear resizing needs a source of at least 2x2 pixels, not %dx%d"
                         % (src_width, src_height))
    _arrays.check_side(width, "width")
    _arrays.check_side(height, "height")
    if width < _FAR_INSIDE and height < _FAR_INSIDE:
        return
    _arrays.check_row_bytes(3 * width)
    record = (8 if bilinear else 4) * (_align32(width) + _align32(height)) + 244
    buffer = _align32(4 * width) + _align32(4 * height) + 64
    if bilinear:
        buffer += 2 * _align32(12 * width)
    if record >= _LIMIT or buffer >= _LIMIT:
        raise ValueError("size (%d, %d) is too large for the library: it needs %d bytes of "
                         "working memory, and takes less than 2**31" %
                         (width, height, max(record, buffer)))


def _call(function: Any, source: np.ndarray, step: int, width: int, height: int,
          target: np.ndarray, target_step: int) -> None:
    dst_height, dst_width = target.shape[:2]
    if function(_arrays.address(source), step, width, height, _arrays.address(target),
                target_step, dst_width, dst_height) != 1:
        raise _refused(function, width, height, dst_width, dst_height)


def _refused(function: Any, width: int, height: int, dst_width: int,
             dst_height: int) -> LibraryError:
    return LibraryError("%s returned 0 for %dx%d to %dx%d (it could not allocate its working "
                        "memory)" % (function.__name__, width, height, dst_width, dst_height))


def _halves(side: int, target: int) -> bool:
    # A side is halved while it is more than twice its target and the half
    # still has the two pixels bilinear resizing needs.
    return side > 2 * target and side >= 4


def _antialiased(source: np.ndarray, step: int, target: np.ndarray, target_step: int) -> None:
    """Exact halvings of `source` into packed intermediates while a side is
    more than twice its target, then one bilinear resize into `target`; a
    halving that reaches the target size writes `target` itself."""
    height, width = target.shape[:2]
    current, current_step = source, step
    current_height, current_width = source.shape[:2]
    while _halves(current_width, width) or _halves(current_height, height):
        halve_width = _halves(current_width, width)
        halve_height = _halves(current_height, height)
        # An odd side gives up its last column or row, so that each pixel
        # is exactly the mean of a 2x2 (or 2x1) block.
        used_width = current_width & ~1 if halve_width else current_width
        used_height = current_height & ~1 if halve_height else current_height
        next_width = used_width // 2 if halve_width else used_width
        next_height = used_height // 2 if halve_height else used_height
        if (next_width, next_height) == (width, height):
            _call(_native.resize_linear, current, current_step, used_width, used_height,
                  target, target_step)
            return
        halved = np.empty((next_height, next_width, 3), np.uint8)
        _call(_native.resize_linear, current, current_step, used_width, used_height, halved,
              3 * next_width)
        current, current_step = halved, 3 * next_width
        current_height, current_width = next_height, next_width
    _call(_native.resize_linear, current, current_step, current_width, current_height, target,
          target_step)


def _checked_call(image: Any, size: Any, method: Any, antialias: Any,
                  out: Any) -> Optional[np.ndarray]:
    """The common call in as few steps as it takes, or None for resize() to
    take its full path: a packed-row ndarray at sizes already checked, into
    a new array or into a packed, writeable `out` apart from the image. With
    several threads every step here holds the interpreter's lock while the
    others wait for it."""
    if not (type(antialias) is bool and type(image) is np.ndarray and type(size) is tuple
            and image.dtype is _UINT8 and image.ndim == 3):
        return None
    src_height, src_width, channels = image.shape
    step, pixel, channel = image.strides
    if not (channels == 3 and pixel == 3 and channel == 1 and src_height > 1
            and -_LIMIT <= step < _LIMIT and len(size) == 2):
        return None
    width, height = size
    if not (type(width) is int and type(height) is int and type(method) is str
            and (method, antialias, src_width, src_height, width, height) in _CHECKED):
        return None
    # Not address() for rows apart or bottom-up: its buffer view would fail first.
    source = _address(image) if step == 3 * src_width else image.ctypes.data
    if out is None:
        target = np.empty((height, width, 3), _UINT8)
        destination = _address(target)
    else:
        lowest = source + min(step, 0) * (src_height - 1)
        end = source + max(step, 0) * (src_height - 1) + 3 * src_width
        destination = _arrays.packed_out_address(out, height, width, lowest, end)
        if destination is None:
            return None
        target = out
    if antialias:
        _antialiased(image, step, target, 3 * width)
        return target
    function = _native.resize_linear if method == "bilinear" else _native.resize_nearest
    if function(source, step, src_width, src_height, destination, 3 * width, width,
                height) != 1:
        raise _refused(function, src_width, src_height, width, height)
    return target


def resize(image: npt.ArrayLike, size: Tuple[int, int], *, method: str = "bilinear",
           antialias: bool = False,
           out: Optional[npt.NDArray[np.uint8]] = None) -> npt.NDArray[np.uint8]:
    """Resize an H x W x 3 uint8 image (RGB or BGR alike) to `size`, given
    as (width, height) like cv2.resize and Pillow; returns a new array, or
    `out` filled.

    Rows may lie any number of bytes apart, in either direction (bottom-up
    views such as ``image[::-1]`` are read in place); an image whose pixels
    are not packed within a row (``image[:, ::2]``, a channel-reversed view)
    is copied once first. `out` must be (height, width, 3) uint8 and
    writeable; one whose pixels are not packed within a row, or that
    overlaps `image`, is written through a temporary.

    method="nearest": destination column i takes source column
    floor((i + 0.5) * srcWidth / width - 1e-10), the source pixel under its
    centre (the lower one on a tie), rows alike; pixels are copied whole.
    The same bytes at every processor tier, except single positions on axes
    longer than 262144 pixels at the AVX2 tier, whose fused multiply-add
    rounds the centre once.

    method="bilinear": destination column i samples the source at
    x = (i + 0.5) * srcWidth / width - 0.5 and blends columns floor(x) and
    floor(x) + 1 with weights 1 - f and f, f = x - floor(x), borders
    replicated; rows alike, horizontally first. Processors without SSSE3
    blend in single-precision floating point and round once at the end
    (to nearest, ties to even); with SSSE3 the weights are truncated to
    units of 1/16384 and each pass rounds half up (the horizontal pass to
    1/64, the vertical pass to a byte), so one channel can differ by one
    between the two kinds of processor. The source must be at least 2x2.

    antialias=True (bilinear only) gives exactly what ``zelkimg resize
    --antialias`` writes: while a side is more than twice its target and at
    least 4 pixels, that side is halved by a bilinear resize to exactly
    half (an odd side first dropping its last column or row, so each pixel
    is the rounded mean of a 2x2 or 2x1 block), then one bilinear resize
    reaches the target unless the halvings already did.

    TypeError: `image` or `out` is not uint8 of shape (H, W, 3), or `size`
    not a pair of integers. ValueError: a size the library refuses, an
    unknown method, antialias with nearest, `out` of another size or
    read-only. LibraryError: the library itself returned 0 (it could not
    allocate its working memory).
    """
    result = _checked_call(image, size, method, antialias, out)
    if result is not None:
        return result
    source = _arrays.as_uint8_array(image, "image", 3, "(height, width, 3)")
    if source.shape[2] != 3:
        raise TypeError("image must have 3 channels, not %d (shape %s)"
                        % (source.shape[2], source.shape))
    width, height = _arrays.size_pair(size)
    if method not in _METHODS:
        raise ValueError("method must be 'bilinear' or 'nearest', not %r" % (method,))
    bilinear = method == "bilinear"
    if antialias and not bilinear:
        raise ValueError("antialias=True is for bilinear resizing, not method='nearest'")
    src_height, src_width = source.shape[:2]
    _arrays.check_side(src_width, "image width")
    _arrays.check_side(src_height, "image height")
    _arrays.check_row_bytes(3 * src_width)
    _check_sizes(bilinear, (src_width, src_height), (width, height))
    if type(antialias) is bool:
        _arrays.remember_checked(_CHECKED, (method, antialias, src_width, src_height, width,
                                            height))
    source, step = _arrays.readable_rows(source, 3)
    result, target, target_step = _arrays.destination(out, (height, width), ((height, width),),
                                                      (source,))
    if antialias:
        _antialiased(source, step, target, target_step)
    else:
        _call(_native.resize_linear if bilinear else _native.resize_nearest, source, step,
              src_width, src_height, target, target_step)
    return _arrays.copy_back(result, target)
