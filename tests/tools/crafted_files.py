"""Pictures that declare far more than they hold, and damaged copies of real
ones: made from real JPEG files (cjpeg and jpegtran of libjpeg-turbo, from
ffmpeg's test picture) and from PNG chunks written here. The readers'
memory budget, scan limit and data-loss checks are measured on them."""
import shutil
import struct
import subprocess
import zlib

import png_codec
from media_tools import ffmpeg

CJPEG = shutil.which("cjpeg")
DJPEG = shutil.which("djpeg")
JPEGTRAN = shutil.which("jpegtran")
SIG = b"\x89PNG\r\n\x1a\n"
# Markers without a length: SOI, EOI, TEM and the restart markers.
_STANDALONE = {0xD8, 0xD9, 0x01} | set(range(0xD0, 0xD8))
_FRAME_HEADERS = {0xC0, 0xC1, 0xC2, 0xC3, 0xC9, 0xCA, 0xCB}


def need_jpeg_tools(case):
    # Installed by tools/install-deps.sh test (libjpeg-turbo-progs); missing,
    # the test fails rather than passing unseen.
    for tool, name in ((CJPEG, "cjpeg"), (DJPEG, "djpeg"), (JPEGTRAN, "jpegtran")):
        case.assertIsNotNone(tool, name + " is not installed (tools/install-deps.sh test)")


def _run(command, data):
    run = subprocess.run(command, input=data, capture_output=True, timeout=120)
    if run.returncode != 0:
        raise AssertionError("%s: %s" % (" ".join(command), run.stderr.decode()))
    return run.stdout


def test_picture(width, height, grey=False):
    """ffmpeg's test picture as PPM (or PGM) bytes."""
    return ffmpeg("-f", "lavfi", "-i", "testsrc2=s=%dx%d" % (width, height), "-frames:v", "1",
                  "-pix_fmt", "gray" if grey else "rgb24", "-c:v", "pgm" if grey else "ppm",
                  "-f", "image2pipe", "-")


def cjpeg(picture, *args):
    """cjpeg of PPM/PGM bytes, e.g. cjpeg(p, "-progressive", "-sample", "1x1")."""
    return _run([CJPEG] + list(args), picture)


def jpegtran(jpeg, *args):
    return _run([JPEGTRAN] + list(args), jpeg)


def djpeg_rgb(jpeg):
    """(status, packed RGB) of libjpeg's own decoder, which goes on past
    damage with a warning (status 2) and gives up on worse (status 1)."""
    run = subprocess.run([DJPEG, "-ppm"], input=jpeg, capture_output=True, timeout=120)
    if run.returncode == 1:
        return 1, b""
    data, fields, pos = run.stdout, 0, 0
    while fields < 4:  # P6, width, height, maximum; then one whitespace byte
        while data[pos:pos + 1].isspace():
            pos += 1
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields += 1
    return run.returncode, data[pos + 1:]


def markers(jpeg):
    """(offset, marker code, segment length) of each marker segment up to the
    first scan's header; entropy-coded data follows the last one."""
    found, pos = [], 2
    while pos + 4 <= len(jpeg):
        assert jpeg[pos] == 0xFF, "marker expected at %d" % pos
        code = jpeg[pos + 1]
        length = 0 if code in _STANDALONE else struct.unpack(">H", jpeg[pos + 2:pos + 4])[0]
        found.append((pos, code, length))
        pos += 2 + length
        if code == 0xDA:
            break
    return found


def with_size(jpeg, width, height):
    """The file with its frame header declaring width x height."""
    for pos, code, _ in markers(jpeg):
        if code in _FRAME_HEADERS:
            return jpeg[:pos + 5] + struct.pack(">HH", height, width) + jpeg[pos + 9:]
    raise AssertionError("no frame header")


def without_scan_data(jpeg):
    """Every table and the first scan's header, then the end marker at once."""
    pos, code, length = markers(jpeg)[-1]
    assert code == 0xDA
    return jpeg[:pos + 2 + length] + b"\xff\xd9"


def cut(jpeg, fraction, end_marker):
    """The first fraction of the file, with FFD9 appended or not."""
    return jpeg[:int(len(jpeg) * fraction)] + (b"\xff\xd9" if end_marker else b"")


def scan_data_offset(jpeg):
    pos, _, length = markers(jpeg)[-1]
    return pos + 2 + length


def corrupted(jpeg, seed=1, count=8):
    """Bytes of the first scan's data replaced (never by 0xFF, so no marker
    is made or lost): what a bad disk sector or a damaged download does."""
    data, start = bytearray(jpeg), scan_data_offset(jpeg)
    span = len(jpeg) - 2 - start
    for i in range(count):
        at = start + (span * (2 * i + 1)) // (2 * count)
        if data[at] != 0xFF and data[at - 1] != 0xFF:
            data[at] = (data[at] + 0x55 + seed) % 0xFF
    return bytes(data)


class _Bits:
    """Entropy-coded bytes: codes written from the high bit down, a 0x00
    stuffed after every 0xFF, the last byte padded with ones."""
    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc, self.count = (self.acc << 1) | ((value >> i) & 1), self.count + 1
            if self.count == 8:
                self.out += b"\xff\x00" if self.acc == 0xFF else bytes([self.acc])
                self.acc, self.count = 0, 0

    def end(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def _segment(code, body):
    return bytes([0xFF, code]) + struct.pack(">H", len(body) + 2) + body


def _end_of_band_runs(bits, blocks):
    """Codes an end-of-band run over `blocks` blocks: symbol EOBr (code r,
    four bits) and r bits, (1 << r) + those bits blocks a code."""
    while blocks > 0:
        run = min(blocks, 32767)
        r = run.bit_length() - 1
        bits.put(r, 4)
        bits.put(run - (1 << r), r)
        blocks -= run


def progressive_grey(width, height, scans):
    """A valid progressive grey JPEG of `scans` scans and a flat picture: the
    DC coefficients, then each AC coefficient in a band of its own, at bits
    10 down to 0 (a legal script no encoder needs). Each AC scan is one
    end-of-band run, so it costs the file a few bytes and the decoder a
    pass over every block."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    dc_table = bytes([0x00, 1] + [0] * 15 + [0])  # category 0 only: code 0
    ac_table = bytes([0x10] + [0, 0, 0, 15] + [0] * 12) + bytes(r << 4 for r in range(15))
    data = (b"\xff\xd8" + _segment(0xDB, bytes([0]) + bytes([1] * 64)) +
            _segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0])) +
            _segment(0xC4, dc_table + ac_table))
    dc = _Bits()
    for _ in range(blocks):
        dc.put(0, 1)
    data += _segment(0xDA, bytes([1, 1, 0x00, 0, 0, 0x00])) + dc.end()
    bands = [(k, ah, al) for k in range(1, 64)
             for ah, al in [(0, 10)] + [(bit, bit - 1) for bit in range(10, 0, -1)]]
    assert scans - 1 <= len(bands)
    for k, ah, al in bands[:scans - 1]:
        ac = _Bits()
        _end_of_band_runs(ac, blocks)
        data += _segment(0xDA, bytes([1, 1, 0x00, k, k, (ah << 4) | al])) + ac.end()
    return data + b"\xff\xd9"


def interlaced_png(width, height, rows=0):
    """An Adam7 RGB PNG of width x height whose image data holds `rows`
    rows of the first pass (a few bytes), then ends."""
    header = struct.pack(">IIBBBBB", width, height, 8, png_codec.RGB, 0, 0, 1)
    pass_row = b"\0" + bytes(3 * ((width + 7) // 8))
    data = zlib.compress(pass_row * rows, 9)
    return (SIG + png_codec.chunk(b"IHDR", header) + png_codec.chunk(b"IDAT", data) +
            png_codec.chunk(b"IEND", b""))
