"""The shared library and its seven exports, declared for ctypes.

The library is the one the wheel was built with (beside this file), unless
the ZELK_LIBRARY environment variable names another. The 32-bit Windows DLL
uses the stdcall convention (WinDLL); everywhere else the platform's one C
convention applies (CDLL). Neither kind of foreign function holds the GIL
during a call, so calls on several threads run at once.
"""
import ctypes
import os
import struct
import sys

_FILE_NAMES = ("libZelkImageUtils.so", "ZelkImageUtils.dll")


def _library_path() -> str:
    named = os.environ.get("ZELK_LIBRARY")
    if named:
        return named
    here = os.path.dirname(os.path.abspath(__file__))
    for name in _FILE_NAMES:
        path = os.path.join(here, name)
        if os.path.exists(path):
            return path
    raise ImportError("zelkimageutils: no shared library beside %s (looked for %s); install "
                      "the wheel, or set ZELK_LIBRARY to the library's path"
                      % (here, " and ".join(_FILE_NAMES)))


def _load(path: str) -> ctypes.CDLL:
    loader = ctypes.CDLL
    if sys.platform == "win32" and struct.calcsize("P") == 4:
        loader = ctypes.WinDLL
    try:
        return loader(path)
    except OSError as error:
        raise ImportError("zelkimageutils: cannot load %s: %s" % (path, error)) from error


LIBRARY_PATH = _library_path()
_library = _load(LIBRARY_PATH)

_int = ctypes.c_int32
_pointer = ctypes.c_void_p
# The conversions take the Y, U, V plane pointers and their row steps as
# arrays of three.
Planes = _pointer * 3
Steps = _int * 3


def _declare(name: str, argtypes: list) -> "ctypes._FuncPointer":
    function = getattr(_library, name)
    function.argtypes = argtypes
    function.restype = _int
    return function


_RESIZE_ARGUMENTS = [_pointer, _int, _int, _int, _pointer, _int, _int, _int]
_CONVERT_ARGUMENTS = [Planes, Steps, _pointer, _int, _int, _int]

resize_nearest = _declare("ResizeRGB24Nearest", _RESIZE_ARGUMENTS)
resize_linear = _declare("ResizeRGB24Linear", _RESIZE_ARGUMENTS)
convert_to_bgr = _declare("ConvertYUV420ToBGR", _CONVERT_ARGUMENTS)
convert_to_rgb = _declare("ConvertYUV420ToRGB", _CONVERT_ARGUMENTS)
major_version = _declare("GetMajorVersion", [])
minor_version = _declare("GetMinorVersion", [])
bugfix_version = _declare("GetBugfixVersion", [])
