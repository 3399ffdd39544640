#!/usr/bin/env python3
"""Draws the bundled samples: a still test pattern (PNG) and a short moving
clip (YUV4MPEG2, 4:2:0). Standard library only; the output is the same on
every run, so the committed files can be regenerated and compared.

usage: python3 tools/make_samples.py [OUTPUT_FOLDER]   (default: samples/)
"""
import math
import os
import struct
import sys
import zlib

PATTERN_SIZE = (320, 240)
CLIP_SIZE = (160, 120)
CLIP_FRAMES = 24

BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0),
        (255, 0, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]


def hue(t):
    """Fully saturated colour for t in [0, 1)."""
    sector = t * 6.0
    i = int(sector) % 6
    f = sector - int(sector)
    up, down = int(255 * f + 0.5), int(255 * (1 - f) + 0.5)
    return [(255, up, 0), (down, 255, 0), (0, 255, up),
            (0, down, 255), (up, 0, 255), (255, 0, down)][i]


def fine_detail(x, y):
    """Quadrants of one-pixel lines and checks, the hardest case for a resizer."""
    qx, qy = x >= 80, y >= 60
    if not qx and not qy:
        on = x % 2 == 0
    elif qx and not qy:
        on = y % 2 == 0
    elif not qx and qy:
        on = (x + y) % 2 == 0
    else:
        on = (x + y) % 8 < 4
    return (255, 255, 255) if on else (0, 0, 0)


def zone_plate(x, y):
    """Concentric rings whose frequency rises towards the edge."""
    dx, dy = x - 80, y - 60
    v = int(127.5 + 127.5 * math.cos(math.pi * (dx * dx + dy * dy) / 250.0))
    return (v, v, v)


def pattern_pixel(x, y):
    w, h = PATTERN_SIZE
    if x == 0 or y == 0 or x == w - 1 or y == h - 1:
        return (255, 255, 255)
    if y < 60:
        return BARS[x * len(BARS) // w]
    if y < 90:
        v = x * 255 // (w - 1)
        return (v, v, v)
    if y < 120:
        return hue(x / w)
    if x < 160:
        return zone_plate(x, y - 120)
    return fine_detail(x - 160, y - 120)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_bytes(width, height, rows):
    """8-bit RGB PNG from rows of bytes, every row with filter type 0."""
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def draw_pattern():
    w, h = PATTERN_SIZE
    rows = [bytes(c for x in range(w) for c in pattern_pixel(x, y)) for y in range(h)]
    return png_bytes(w, h, rows)


def clip_pixel(x, y, t):
    """Colour bars scrolling left over a gradient, a white box crossing them."""
    w, h = CLIP_SIZE
    if 20 + 5 * t <= x < 44 + 5 * t and 70 <= y < 94:
        return (255, 255, 255)
    if y < 60:
        return BARS[((x + 4 * t) * len(BARS) // w) % len(BARS)]
    return (x * 255 // (w - 1), y * 255 // (h - 1), 255 - x * 255 // (w - 1))


def to_yuv(r, g, b):
    """The inverse of the library's colour model (no offset, full range)."""
    y = 0.299 * r + 0.587 * g + 0.114 * b
    return y, 128 + (b - y) / 2.032, 128 + (r - y) / 1.140


def byte(v):
    return max(0, min(255, int(v + 0.5)))


def draw_clip_frame(t):
    w, h = CLIP_SIZE
    yuv = [[to_yuv(*clip_pixel(x, y, t)) for x in range(w)] for y in range(h)]
    luma = bytes(byte(yuv[y][x][0]) for y in range(h) for x in range(w))
    chroma = []
    for plane in (1, 2):
        chroma.append(bytes(
            byte(sum(yuv[y + dy][x + dx][plane] for dy in (0, 1) for dx in (0, 1)) / 4)
            for y in range(0, h, 2) for x in range(0, w, 2)))
    return b"FRAME\n" + luma + chroma[0] + chroma[1]


def draw_clip():
    w, h = CLIP_SIZE
    # Drawn with the library's own factors over the full 0-255 range.
    header = "YUV4MPEG2 W%d H%d F24:1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n" % (w, h)
    return header.encode() + b"".join(draw_clip_frame(t) for t in range(CLIP_FRAMES))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "samples")
    os.makedirs(folder, exist_ok=True)
    for name, data in (("testpattern.png", draw_pattern()), ("clip.y4m", draw_clip())):
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data)
        print("%s: %d bytes" % (os.path.normpath(path), len(data)))


if __name__ == "__main__":
    main()
