"""ZelkImageUtils from Python: resizing of 24-bit images and YUV 4:2:0 to
BGR/RGB conversion on numpy arrays, through the library's C interface.

    import numpy as np
    import zelkimageutils as zelk

    small = zelk.resize(frame, (1280, 720))              # (width, height)
    bgr = zelk.i420_to_bgr(y, u, v)                      # or one I420 frame

The library picks the fastest code for the processor when it is loaded;
its output bytes are exactly defined for each kind of processor (see the
docstrings). Every check is made in Python before the library is called,
and the library runs without the GIL, so threads resize in parallel.
"""
from ._convert import i420_to_bgr, i420_to_rgb
from ._errors import LibraryError, OddSizeWarning
from ._native import LIBRARY_PATH
from ._resize import resize
from . import _native

__all__ = ["resize", "i420_to_bgr", "i420_to_rgb", "version", "LibraryError",
           "OddSizeWarning", "LIBRARY_PATH"]


def version() -> str:
    """The loaded library's version, "major.minor.bugfix"."""
    return "%d.%d.%d" % (_native.major_version(), _native.minor_version(),
                         _native.bugfix_version())
