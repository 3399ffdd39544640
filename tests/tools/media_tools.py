"""Real producers and consumers beside zelkimg: ffmpeg writing and reading
y4m, raw video and JPEG; and the measures the tests compare pictures by."""
import math
import os
import shutil
import subprocess

FFMPEG = shutil.which("ffmpeg")


def need_ffmpeg(case):
    # Installed by tools/install-deps.sh test; missing, the test fails
    # rather than passing unseen.
    case.assertIsNotNone(FFMPEG, "ffmpeg is not installed (tools/install-deps.sh test)")


def ffmpeg(*args, stdin=None):
    run = subprocess.run([FFMPEG, "-v", "error", "-nostdin"] + list(args), input=stdin,
                         capture_output=True, timeout=120)
    if run.returncode != 0:
        raise AssertionError("ffmpeg %s: %s" % (" ".join(args), run.stderr.decode()))
    return run.stdout


def test_video_y4m(width, height, frames):
    """y4m bytes of a standard test source as ffmpeg writes it to a pipe."""
    return ffmpeg("-f", "lavfi", "-i", "testsrc2=s=%dx%d:r=25" % (width, height),
                  "-frames:v", str(frames), "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "-")


def y4m_payloads(data):
    """(width, height, list of frame payloads) of a y4m stream with plain FRAME headers."""
    header, rest = data.split(b"\n", 1)
    fields = {t[:1]: t[1:] for t in header.split(b" ")[1:]}
    width, height = int(fields[b"W"]), int(fields[b"H"])
    size = width * height + 2 * ((width + 1) // 2) * ((height + 1) // 2)
    frames = []
    while rest:
        line, rest = rest.split(b"\n", 1)
        assert line.startswith(b"FRAME"), line[:20]
        frames.append(rest[:size])
        rest = rest[size:]
    return width, height, frames


def decode_rgb24(path_or_bytes, fmt=None):
    """Packed RGB of a picture file (or bytes) as ffmpeg decodes it."""
    if isinstance(path_or_bytes, bytes):
        source = ["-f", fmt or "image2pipe", "-i", "-"]
        return ffmpeg(*source, "-f", "rawvideo", "-pix_fmt", "rgb24", "-", stdin=path_or_bytes)
    return ffmpeg("-i", path_or_bytes, "-f", "rawvideo", "-pix_fmt", "rgb24", "-")


def psnr(a, b):
    assert len(a) == len(b), (len(a), len(b))
    error = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
    return float("inf") if error == 0 else 10 * math.log10(255 * 255 / error)
