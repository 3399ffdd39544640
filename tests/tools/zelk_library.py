"""The library's exports called directly through ctypes: what the command
line tool must reproduce byte for byte."""
import ctypes
import os

_library = ctypes.CDLL(os.environ["ZELK_LIBRARY"])
_int = ctypes.c_int32
for _name in ("ResizeRGB24Nearest", "ResizeRGB24Linear"):
    getattr(_library, _name).argtypes = [ctypes.c_void_p, _int, _int, _int,
                                         ctypes.c_void_p, _int, _int, _int]
for _name in ("ConvertYUV420ToBGR", "ConvertYUV420ToRGB"):
    getattr(_library, _name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                         _int, _int, _int]
for _name in ("ResizeRGB24Nearest", "ResizeRGB24Linear", "ConvertYUV420ToBGR",
              "ConvertYUV420ToRGB", "GetMajorVersion", "GetMinorVersion", "GetBugfixVersion"):
    getattr(_library, _name).restype = _int


class LibraryRefused(AssertionError):
    """The export itself returned 0 on a call that must succeed, so nothing
    the tool writes can be checked against it."""


def version():
    return "%d.%d.%d" % (_library.GetMajorVersion(), _library.GetMinorVersion(),
                         _library.GetBugfixVersion())


def resize(rgb, width, height, dst_width, dst_height, nearest):
    """Packed RGB bytes resized by the export the tool's mode names."""
    name = "ResizeRGB24Nearest" if nearest else "ResizeRGB24Linear"
    src = ctypes.create_string_buffer(bytes(rgb), len(rgb))
    dst = ctypes.create_string_buffer(3 * dst_width * dst_height)
    if getattr(_library, name)(src, 3 * width, width, height,
                               dst, 3 * dst_width, dst_width, dst_height) != 1:
        raise LibraryRefused("%s returned 0 for %dx%d -> %dx%d" % (
            name, width, height, dst_width, dst_height))
    return dst.raw


def resize_antialiased(rgb, width, height, dst_width, dst_height):
    """The tool's bilinear resize with antialiasing, built from the export:
    while a side is more than twice its target (and at least 4), an exact
    halving of that side (an odd side dropping its last column or row), then
    one resize to the target unless the halving already reached it."""
    def halve(side, target):
        return side > 2 * target and side >= 4
    while halve(width, dst_width) or halve(height, dst_height):
        hw, hh = halve(width, dst_width), halve(height, dst_height)
        used_w = width & ~1 if hw else width
        used_h = height & ~1 if hh else height
        rows = [rgb[3 * width * y:3 * width * y + 3 * used_w] for y in range(used_h)]
        width, height = (used_w // 2 if hw else used_w), (used_h // 2 if hh else used_h)
        rgb = resize(b"".join(rows), used_w, used_h, width, height, nearest=False)
    if (width, height) == (dst_width, dst_height):
        return rgb
    return resize(rgb, width, height, dst_width, dst_height, nearest=False)


def convert_i420(frame, width, height, order):
    """One I420 frame (chroma planes rounded up for odd sizes) converted by
    ConvertYUV420ToRGB or ...ToBGR over its even part, as packed bytes."""
    name = "ConvertYUV420ToBGR" if order == "bgr" else "ConvertYUV420ToRGB"
    cw, ch = (width + 1) // 2, (height + 1) // 2
    even_w, even_h = width & ~1, height & ~1
    src = ctypes.create_string_buffer(bytes(frame), len(frame))
    base = ctypes.addressof(src)
    planes = (ctypes.c_void_p * 3)(base, base + width * height, base + width * height + cw * ch)
    steps = (_int * 3)(width, cw, cw)
    dst = ctypes.create_string_buffer(3 * even_w * even_h)
    if getattr(_library, name)(planes, steps, dst, 3 * even_w, even_w, even_h) != 1:
        raise LibraryRefused("%s returned 0 for %dx%d" % (name, even_w, even_h))
    return dst.raw
