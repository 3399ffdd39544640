#!/usr/bin/env python3
"""The Python package beside cv2 and Pillow, per call as a Python program
makes it (argument checks, output allocation and ctypes included), at
640x480, 1080p and 4K on one thread; and its scaling from 1 to 8 threads on
the 1080p jobs. Prints a markdown section on standard output.

    python_peers.py --library LIB [--cpu N] [--thread-cpus A,B,...]
                    [--min-time S] [--repetitions N]

Run by bench/run.sh (make bench) with the package from python/ and the
library of build/bench; not part of make test.
"""
import argparse
import ctypes
import datetime
import hashlib
import multiprocessing
import os
import platform
import queue
import random
import subprocess
import sys
import threading
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

SOURCES = [(640, 480), (1920, 1080), (3840, 2160)]
TARGETS = {"speed-up": 2.0, "scaling": 0.8}


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", required=True)
    parser.add_argument("--cpu", type=int, help="core for the one-thread rows")
    parser.add_argument("--thread-cpus", help="cores for the thread rows, comma-separated "
                        "(default: the 8 highest this process may use)")
    parser.add_argument("--min-time", type=float, default=0.05)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--scaling-time", type=float, default=0.3,
                        help="seconds of calls per thread in the scaling rows")
    parser.add_argument("--c-threads", help="the zelk_thread_scaling program: the exports' "
                        "own scaling from C threads on the same jobs and cores")
    return parser.parse_args()


ARGS = parse_args()
sys.dont_write_bytecode = True  # leave python/ as it is
os.environ["ZELK_LIBRARY"] = os.path.abspath(ARGS.library)
sys.path.insert(0, os.path.join(ROOT, "python"))

import cv2  # noqa: E402
import numpy as np  # noqa: E402
import PIL  # noqa: E402
from PIL import Image  # noqa: E402

import zelkimageutils as zelk  # noqa: E402

cv2.setNumThreads(1)
cv2.ocl.setUseOpenCL(False)
ALLOWED_CPUS = os.sched_getaffinity(0)
# Threads (and processes) of the scaling rows.
THREADS = 8


class Export:
    """The C export alone on preallocated packed buffers, through ctypes:
    the library's own time plus one foreign call."""

    def __init__(self, path):
        library = ctypes.CDLL(path)
        self.nearest, self.linear = library.ResizeRGB24Nearest, library.ResizeRGB24Linear
        self.bgr, self.rgb = library.ConvertYUV420ToBGR, library.ConvertYUV420ToRGB

    def resize(self, nearest, src, dst):
        h, w = src.shape[:2]
        dh, dw = dst.shape[:2]
        export = self.nearest if nearest else self.linear
        s, d = ctypes.c_void_p(src.ctypes.data), ctypes.c_void_p(dst.ctypes.data)
        # The arrays stay referenced by the call, so their memory stays.
        return lambda arrays=(src, dst): export(s, 3 * w, w, h, d, 3 * dw, dw, dh)

    def convert(self, order, y, u, v, dst):
        h, w = y.shape
        export = self.bgr if order == "bgr" else self.rgb
        planes = (ctypes.c_void_p * 3)(y.ctypes.data, u.ctypes.data, v.ctypes.data)
        steps = (ctypes.c_int32 * 3)(w, w // 2, w // 2)
        d = ctypes.c_void_p(dst.ctypes.data)
        return lambda arrays=(y, u, v, dst): export(planes, steps, d, 3 * w, w, h)


EXPORT = Export(ARGS.library)


def destination(height, width):
    """A preallocated destination on a 64-byte boundary, as the package
    makes its conversions' results: there the library's stores are fastest."""
    size = 3 * height * width
    block = np.empty(size + 63, np.uint8)
    start = -block.ctypes.data % 64
    return block[start:start + size].reshape(height, width, 3)


def picture(width, height, seed):
    rng = np.random.default_rng(seed)
    x = np.linspace(0, 255, width)[None, :, None]
    return (x * rng.random(3) + rng.integers(0, 64, (height, width, 3))).clip(0, 255).astype(
        np.uint8)


def jobs_for(width, height):
    """Each job: its label and its rows, (name, call, description)."""
    rgb = picture(width, height, width)
    image = Image.fromarray(rgb)
    two_thirds = (width * 2 // 3, height * 2 // 3)
    quarter = (width // 4, height // 4)
    i420 = np.random.default_rng(height).integers(0, 256, (height * 3 // 2, width),
                                                  dtype=np.uint8)
    y = i420[:height]
    u = i420[height:height * 5 // 4].reshape(height // 2, width // 2)
    v = i420[height * 5 // 4:].reshape(height // 2, width // 2)
    size_text = "%dx%d" % (width, height)
    jobs = []

    def resize_job(label, size, method, antialias, cv2_flag, pillow_filter, gap):
        out = destination(size[1], size[0])
        rows = [("zelkimageutils", lambda: zelk.resize(rgb, size, method=method,
                                                       antialias=antialias), ""),
                ("zelkimageutils out=", lambda: zelk.resize(rgb, size, method=method,
                                                            antialias=antialias, out=out), "")]
        if not antialias:
            rows.append(("export alone", EXPORT.resize(method == "nearest", rgb, out), ""))
        rows.append(("cv2", lambda: cv2.resize(rgb, size, interpolation=cv2_flag), ""))
        rows.append(("Pillow", lambda: image.resize(size, pillow_filter, reducing_gap=gap), ""))
        jobs.append(("%s %s to %dx%d" % (label, size_text, size[0], size[1]), rows))

    resize_job("bilinear", two_thirds, "bilinear", False, cv2.INTER_LINEAR, Image.BILINEAR, None)
    resize_job("nearest", two_thirds, "nearest", False, cv2.INTER_NEAREST, Image.NEAREST, None)
    resize_job("antialiased", quarter, "bilinear", True, cv2.INTER_AREA, Image.BILINEAR, 2.0)
    for order, code in (("bgr", cv2.COLOR_YUV2BGR_I420), ("rgb", cv2.COLOR_YUV2RGB_I420)):
        out = destination(height, width)
        convert = zelk.i420_to_bgr if order == "bgr" else zelk.i420_to_rgb
        jobs.append(("I420 to %s %s" % (order.upper(), size_text), [
            ("zelkimageutils", lambda c=convert: c(i420), ""),
            ("zelkimageutils out=", lambda c=convert, o=out: c(i420, out=o), ""),
            ("export alone", EXPORT.convert(order, y, u, v, out), ""),
            ("cv2", lambda k=code: cv2.cvtColor(i420, k), "")]))
    return jobs


def time_rows(rows):
    """Seconds per call of each row: the fastest of the repetitions, each the
    mean over at least min_time seconds; the repetitions of all rows
    interleaved in random order."""
    counts = {}
    for key, call in rows:
        call()
        n, start = 1, time.perf_counter()
        while time.perf_counter() - start < ARGS.min_time / 4:
            call()
            n += 1
        counts[key] = max(1, int(n * 4 * ARGS.min_time / (time.perf_counter() - start)))
    order = [key for key, _ in rows] * ARGS.repetitions
    random.Random(1).shuffle(order)
    calls = dict(rows)
    best = {}
    for key in order:
        call, n = calls[key], counts[key]
        start = time.perf_counter()
        for _ in range(n):
            call()
        seconds = (time.perf_counter() - start) / n
        best[key] = min(best.get(key, seconds), seconds)
    return best


def text_time(seconds):
    return "%.1f µs" % (seconds * 1e6) if seconds < 1e-3 else "%.2f ms" % (seconds * 1e3)


def overhead_rows():
    """The time of calls whose native work is next to nothing."""
    tiny = np.zeros((2, 2, 3), np.uint8)
    out = np.empty((1, 1, 3), np.uint8)
    frame = np.zeros((3, 2), np.uint8)
    return [("resize 2x2 to 1x1", lambda: zelk.resize(tiny, (1, 1))),
            ("resize 2x2 to 1x1, out=", lambda: zelk.resize(tiny, (1, 1), out=out)),
            ("export alone, 2x2 to 1x1", EXPORT.resize(False, tiny, out)),
            ("i420_to_bgr 2x2", lambda: zelk.i420_to_bgr(frame)),
            ("cv2.resize 2x2 to 1x1", lambda: cv2.resize(tiny, (1, 1))),
            ("Pillow resize 2x2 to 1x1", lambda i=Image.fromarray(tiny): i.resize((1, 1)))]


def others_busy(started, machine_before, ours_before):
    """Cores the machine's other processes kept busy on average since then."""
    return ((busy_seconds() - machine_before) - (sum(os.times()[:2]) - ours_before)) / (
        time.perf_counter() - started)


def one_thread_section():
    if ARGS.cpu is not None:
        os.sched_setaffinity(0, {ARGS.cpu})
    started, machine_before, ours_before = time.perf_counter(), busy_seconds(), sum(os.times()[:2])
    lines = ["| Job | zelkimageutils | with `out=` | export alone | cv2 | Pillow | "
             "Speed-up (≥ 2×) | Verdict |", "|---|---|---|---|---|---|---|---|"]
    failures = []
    for width, height in SOURCES:
        for label, rows in jobs_for(width, height):
            times = time_rows([(name, call) for name, call, _ in rows])
            ours = times["zelkimageutils"]
            peers = {name: times[name] for name in ("cv2", "Pillow") if name in times}
            fastest = min(peers, key=peers.get)
            speed_up = peers[fastest] / ours
            verdict = "pass" if speed_up >= TARGETS["speed-up"] else "**FAIL**"
            if speed_up < TARGETS["speed-up"]:
                failures.append((label, speed_up, times))
            cell = lambda name: text_time(times[name]) if name in times else "–"
            lines.append("| %s | %s | %s | %s | %s | %s | %.2f× (%s) | %s |" % (
                label, cell("zelkimageutils"), cell("zelkimageutils out="), cell("export alone"),
                cell("cv2"), cell("Pillow"), speed_up, fastest, verdict))
    rows = overhead_rows()
    times = time_rows(rows)
    overhead = [(name, times[name]) for name, _ in rows]
    return lines, failures, overhead, others_busy(started, machine_before, ours_before)


def scaling_jobs():
    """(label, make, make with out=, make the export alone or None, the job's
    name in zelk_thread_scaling or None): make(thread) gives that thread's
    call."""
    width, height = 1920, 1080
    rgb = picture(width, height, 7)
    i420 = np.random.default_rng(8).integers(0, 256, (height * 3 // 2, width), dtype=np.uint8)
    y = i420[:height]
    u = i420[height:height * 5 // 4].reshape(height // 2, width // 2)
    v = i420[height * 5 // 4:].reshape(height // 2, width // 2)

    def resize(size, export_nearest=None, **options):
        def into(thread):
            out = destination(size[1], size[0])
            return lambda: zelk.resize(rgb, size, out=out, **options)
        alone = None
        if export_nearest is not None:
            alone = lambda t: EXPORT.resize(export_nearest, rgb, destination(size[1], size[0]))
        name = None
        if export_nearest is not None:
            name = "%s/1920x1080-%dx%d" % ("nearest" if export_nearest else "linear", *size)
        return lambda t: lambda: zelk.resize(rgb, size, **options), into, alone, name

    def convert(order):
        function = zelk.i420_to_bgr if order == "bgr" else zelk.i420_to_rgb

        def into(thread):
            out = destination(height, width)
            return lambda: function(i420, out=out)
        return (lambda t: lambda: function(i420), into,
                lambda t: EXPORT.convert(order, y, u, v, destination(height, width)),
                "yuv2%s/1920x1080" % order)

    antialiased = resize((480, 270), antialias=True)[:3] + ("antialiased/1920x1080-480x270",)
    return [("bilinear 1920x1080 to 1280x720",) + resize((1280, 720), False),
            ("nearest 1920x1080 to 1280x720",) + resize((1280, 720), True, method="nearest"),
            ("antialiased 1920x1080 to 480x270",) + antialiased,
            ("I420 to BGR 1920x1080",) + convert("bgr"),
            ("I420 to RGB 1920x1080",) + convert("rgb")]


def reference_jobs():
    """How far these cores scale at all, each call without the GIL: a copy of
    the 1080p source (memory traffic alone) and SHA-256 of 64 KiB
    (computation alone, in the first-level cache)."""
    rgb = picture(1920, 1080, 9)
    block = bytes(64 * 1024)
    return [("copy of the 1920x1080 RGB source", lambda t: rgb.copy),
            ("SHA-256 of 64 KiB", lambda t: lambda: hashlib.sha256(block).digest())]


def calls_per_second(make, workers, cpus, calls, processes=False):
    """Calls per second of `workers` threads (or forked processes), each
    pinned to a core and making `calls` calls after a common start."""
    context = multiprocessing.get_context("fork")
    start_line = (context if processes else threading).Barrier(workers + 1)
    finished = context.Queue() if processes else queue.Queue()

    def run(index):
        if cpus:
            os.sched_setaffinity(0, {cpus[index % len(cpus)]})
        call = make(index)
        call()
        start_line.wait()
        for _ in range(calls):
            call()
        finished.put(time.perf_counter())

    kind = context.Process if processes else threading.Thread
    running = [kind(target=run, args=(n,)) for n in range(workers)]
    for worker in running:
        worker.start()
    start_line.wait()
    start = time.perf_counter()
    ends = [finished.get() for _ in running]
    for worker in running:
        worker.join()
    return workers * calls / (max(ends) - start)


def busy_seconds():
    """CPU seconds the whole machine has spent busy since it started."""
    with open("/proc/stat") as stat:
        fields = [int(n) for n in stat.readline().split()[1:]]
    idle = fields[3] + fields[4]  # idle, iowait
    return (sum(fields[:8]) - idle) / os.sysconf("SC_CLK_TCK")


def scaling(make, cpus, processes=False):
    """(1-worker rate, 8-worker rate, scaling), the best of 3 runs each."""
    # Calls enough for scaling_time seconds on one thread.
    calls = max(20, int(ARGS.scaling_time * calls_per_second(make, 1, cpus, 20)))
    best = {}
    for _ in range(3):
        for workers in (1, THREADS):
            rate = calls_per_second(make, workers, cpus, calls, processes)
            best[workers] = max(best.get(workers, 0), rate)
    return best[1], best[THREADS], best[THREADS] / best[1] / THREADS


def c_thread_scaling(cpus):
    """{job name: scaling} of the exports called from C threads on `cpus`
    (zelk_thread_scaling), or {} without the program."""
    if not ARGS.c_threads:
        return {}
    lines = subprocess.run([ARGS.c_threads, "--cpus", ",".join(map(str, cpus)), "--threads",
                            str(THREADS), "--seconds", str(ARGS.scaling_time)], check=True,
                           capture_output=True, text=True).stdout.split("\n")
    rates = {}
    for line in filter(None, lines):
        name, one, many = line.split()
        rates[name] = float(many) / float(one) / THREADS
    return rates


def scaling_section():
    if ARGS.thread_cpus:
        cpus = [int(c) for c in ARGS.thread_cpus.split(",")]
    else:
        cpus = sorted(ALLOWED_CPUS)[-8:]
    os.sched_setaffinity(0, set(cpus))
    lines = ["| Job (1080p) | 1 thread | 8 threads | Scaling (≥ 0.8×) | with `out=` | "
             "Export alone | 8 processes | C threads | Verdict |",
             "|---|---|---|---|---|---|---|---|---|"]
    failures, references = [], []
    started, machine_before, ours_before = time.perf_counter(), busy_seconds(), sum(os.times()[:2])
    in_c = c_thread_scaling(cpus)
    for label, make, make_into, make_export, c_name in scaling_jobs():
        one, eight, ratio = scaling(make, cpus)
        into = scaling(make_into, cpus)[2]
        alone = scaling(make_export, cpus)[2] if make_export else None
        apart = scaling(make, cpus, processes=True)[2]
        native = in_c.get(c_name)
        verdict = "pass" if ratio >= TARGETS["scaling"] else "**FAIL**"
        if ratio < TARGETS["scaling"]:
            failures.append((label, ratio, into, alone, apart, native))
        lines.append("| %s | %.0f calls/s | %.0f calls/s | %.2f× | %.2f× | %s | %.2f× | %s | %s |"
                     % (label, one, eight, ratio, into, "%.2f×" % alone if alone else "–", apart,
                        "%.2f×" % native if native else "–", verdict))
    for label, make in reference_jobs():
        one, eight, ratio = scaling(make, cpus)
        apart = scaling(make, cpus, processes=True)[2]
        references.append("%s %.2f× in threads, %.2f× in processes" % (label, ratio, apart))
        lines.append("| reference: %s | %.0f calls/s | %.0f calls/s | %.2f× | – | – | %.2f× | – "
                     "| – |" % (label, one, eight, ratio, apart))
    return lines, failures, references, cpus, others_busy(started, machine_before, ours_before)


STARTED = datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")


def main():
    single, single_failures, overhead, single_others = one_thread_section()
    scaling, scaling_failures, references, cpus, others = scaling_section()
    print()
    print("## The Python package beside cv2 and Pillow")
    print()
    print("`bench/python_peers.py` (run by `make bench`), run of %s: `zelkimageutils` %s from "
          "`python/` on this build's library, Python %s (Debian's), numpy %s, cv2 %s "
          "(`cv2.setNumThreads(1)`, OpenCL off), Pillow %s. Time per call from Python, as a "
          "program makes the call: argument checks, the output array's allocation and the "
          "foreign call included; the fastest of %d repetitions of at least %.2f s each, the "
          "repetitions of a job's rows interleaved in random order; one thread pinned to core "
          "%s, while other processes kept %.1f of the %d cores busy on average (from "
          "/proc/stat, this process's own time taken out)." % (STARTED, zelk.version(), platform.python_version(), np.__version__,
                   cv2.__version__,
                   PIL.__version__, ARGS.repetitions, ARGS.min_time,
                   ARGS.cpu if ARGS.cpu is not None else "(any)", single_others,
                   os.cpu_count()))
    print()
    print("- **with `out=`**: the same call into an array made once, so no allocation; "
          "**export alone**: the C export through ctypes on preallocated packed buffers, "
          "the library's own time plus one foreign call. Preallocated destinations start on "
          "a 64-byte boundary, as the package's new conversion results do (from 512 KiB on "
          "the library then writes past the caches).")
    print("- Peers: bilinear `cv2.resize(INTER_LINEAR)`, `Image.resize(BILINEAR)`; nearest "
          "`INTER_NEAREST`, `Image.NEAREST`; antialiased (a reduction to a quarter, ours "
          "`antialias=True`) `cv2.resize(INTER_AREA)` and `Image.resize(BILINEAR, "
          "reducing_gap=2.0)`, the two peers' antialiased reductions (Pillow's "
          "`reducing_gap` applies to this job only: the others reduce by less than 2); I420 "
          "`cv2.cvtColor(COLOR_YUV2BGR_I420 / COLOR_YUV2RGB_I420)` (Pillow has no planar "
          "4:2:0 input). Pillow's BILINEAR reductions widen the filter with the scale, cv2's "
          "INTER_LINEAR does not; cv2's conversions are limited-range BT.601, ours the "
          "stored samples: the work per pixel is comparable, the bytes are not the same. "
          "Pillow works on its own `Image` (made once), numpy's array to and from it not "
          "timed.")
    print("- Speed-up: the faster peer's time over ours (without `out=`).")
    print()
    print("\n".join(single))
    print()
    print("Per-call overhead, on calls with next to no pixels: " + ", ".join(
        "%s %s" % (name, text_time(seconds)) for name, seconds in overhead) + ".")
    print()
    print("Threads: the package's calls (a new output array each call, or with `out=` an "
          "array per thread made once), and the same job's C export alone through ctypes on a "
          "destination per thread; and the package's calls in 1 or 8 forked processes, which "
          "share no GIL; and (**C threads**) the export called from C threads, no "
          "interpreter at all, by `zelk_thread_scaling`: the ceiling for any binding. Each of 1 or 8 threads or processes makes the same number of calls (about %.1f s of "
          "them on one thread) on one shared source, after a barrier; calls per second of wall time, the best of 3 runs; threads pinned one to a "
          "core, to cores %s of %d. Other processes kept %.1f cores busy on average meanwhile. "
          "Scaling is the 8-thread rate "
          "over 8 times the 1-thread rate." % (
              ARGS.scaling_time, ",".join(map(str, cpus)) if cpus else "(any)", os.cpu_count(),
              others))
    print()
    print("\n".join(scaling))
    if single_failures or scaling_failures:
        print()
        print("Where a target is missed:")
        print()
        for label, speed_up, times in single_failures:
            ours = times["zelkimageutils"]
            alone = times.get("export alone")
            bound = ("the export alone takes %s of our %s" % (text_time(alone), text_time(ours))
                     if alone else "no single export call to compare (several halvings)")
            print("- %s: %.2f× the faster peer; %s." % (label, speed_up, bound))
        for label, ratio, into, alone, apart, native in scaling_failures:
            if native is not None and native < TARGETS["scaling"]:
                bound = ("the machine: the export itself, called from C threads with no "
                         "interpreter, scales %.2f× on these cores in the same run, so no "
                         "binding can reach %.1f× here" % (native, TARGETS["scaling"]))
            elif apart >= ratio + 0.15:
                bound = ("the GIL: every foreign call gives it up and takes it back, and in 8 "
                         "processes, which share none, the job scales %.2f×" % apart)
            else:
                bound = ("the machine (its memory system, and the other work on its cores): in 8 "
                         "processes, which share no GIL, the job scales no "
                         "better (%.2f×)" % apart)
            print("- %s: %.2f× (with `out=` %.2f×%s); the bound is %s." % (
                label, ratio, into, ", export alone %.2f×" % alone if alone else "", bound))
        if scaling_failures:
            print()
            print("References on the same cores: %s." % "; ".join(references))


if __name__ == "__main__":
    main()
