#!/usr/bin/env python3
"""Turns the benchmark's JSON output into docs/benchmarks.md and the data
file the gnuplot script draws.

Row names are <job>/<size>/<hot|cold>/<impl>[/real_time]; each row's time
is the fastest of its repetitions (each repetition the mean time per call
over its iterations): on a shared machine noise only ever adds time.
Standard library only.
"""

import argparse
import json
import os
import platform
import subprocess
import sys

PEERS = ("opencv", "libyuv")
FLOORS = ("floor-store", "floor-stream")
# The tiers in order, as the build lists them (--tiers); set by main().
TIERS = ()
IMPLS = ()


def set_tiers(path):
    global TIERS, IMPLS
    with open(path) as f:
        TIERS = tuple(line.strip() for line in f if line.strip())
    IMPLS = ("export",) + tuple("engine-" + t for t in TIERS) + PEERS + FLOORS
TEMPERATURES = ("hot", "cold")
KIND_TITLES = {
    "linear": "bilinear resize",
    "nearest": "nearest resize",
    "yuv2bgr": "I420 to BGR24",
    "yuv2rgb": "I420 to RGB24",
}
PEER_CALLS = {
    ("opencv", "linear"): "cv::resize INTER_LINEAR",
    ("opencv", "nearest"): "cv::resize INTER_NEAREST",
    ("opencv", "yuv2bgr"): "cv::cvtColor COLOR_YUV2BGR_I420",
    ("opencv", "yuv2rgb"): "cv::cvtColor COLOR_YUV2RGB_I420",
    ("libyuv", "linear"): "RGBScale kFilterBilinear",
    ("libyuv", "nearest"): "RGBScale kFilterNone",
    ("libyuv", "yuv2bgr"): "I420ToRGB24 (B,G,R in memory)",
    ("libyuv", "yuv2rgb"): "I420ToRAW (R,G,B in memory)",
}
# Targets at the tier this machine selects, for the exports.
LARGE_SPEEDUP = 2.0   # jobs at 1080p and 720p: at least this much faster than the fastest peer
SMALL_SPEEDUP = 1.0   # 640x480 and 320x240 jobs: not slower than any peer
FLOOR_LIMIT = 2.5     # I420 conversions: within this factor of the hot traffic floor
# A tier this much slower than generic is beyond the run-to-run noise here.
TIER_NOISE = 1.05


class Row:
    def __init__(self):
        self.times = []     # microseconds, one per repetition
        self.error = None
        self.label = ""
        self.out_pixels = None
        self.pool_sets = None

    @property
    def time(self):
        return min(self.times) if self.times and not self.error else None


class Job:
    def __init__(self, kind, size):
        self.kind = kind
        self.size = size
        self.rows = {t: {} for t in TEMPERATURES}

    @property
    def name(self):
        return self.kind + "/" + self.size

    @property
    def title(self):
        return KIND_TITLES.get(self.kind, self.kind) + " " + self.size.replace("-", " to ")

    @property
    def large(self):
        """True for the jobs at 1080p and 720p sizes."""
        for part in self.size.split("-"):
            w, h = (int(v) for v in part.split("x"))
            if w >= 1280 and h >= 720:
                return True
        return False

    def time(self, temperature, impl):
        row = self.rows[temperature].get(impl)
        return row.time if row else None

    def floor(self, temperature):
        times = [self.time(temperature, f) for f in FLOORS]
        times = [t for t in times if t is not None]
        return min(times) if times else None


def to_microseconds(value, unit):
    return value * {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[unit]


def load_jobs(results):
    """Jobs in the order their rows were registered (the run interleaves them)."""
    jobs = {}
    first_family = {}
    for entry in results["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        parts = entry.get("run_name", entry["name"]).split("/")
        if len(parts) < 4:
            continue
        kind, size, temperature, impl = parts[:4]
        key = kind + "/" + size
        if key not in jobs:
            jobs[key] = Job(kind, size)
        family = entry.get("family_index", len(first_family))
        first_family[key] = min(first_family.get(key, family), family)
        row = jobs[key].rows[temperature].setdefault(impl, Row())
        if entry.get("error_occurred"):
            row.error = entry.get("error_message", "failed")
            continue
        row.times.append(to_microseconds(entry["real_time"], entry.get("time_unit", "ns")))
        row.label = entry.get("label", "")
        row.out_pixels = entry.get("out_pixels")
        row.pool_sets = entry.get("pool_sets")
    return [jobs[k] for k in sorted(jobs, key=lambda k: first_family[k])]


def fastest_peer(job, temperature, peers):
    best = None
    for peer in peers:
        t = job.time(temperature, peer)
        if t is not None and (best is None or t < best[1]):
            best = (peer, t)
    return best


def fmt_time(us):
    if us is None:
        return "–"
    if us >= 1000:
        return "%.2f ms" % (us / 1000)
    return "%.1f µs" % us


def fmt_ratio(x, digits=2):
    return "–" if x is None else ("%." + str(digits) + "f×") % x


def megapixels_per_second(job, temperature, impl):
    row = job.rows[temperature].get(impl)
    if row is None or row.time is None or not row.out_pixels:
        return None
    return row.out_pixels / row.time  # pixels per microsecond = megapixels per second


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def package_version(name):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                             capture_output=True, text=True, check=False)
        return out.stdout.strip() or "not installed"
    except OSError:
        return "unknown"


def size_text(n):
    n = int(n)
    for unit, scale in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= scale:
            return "%g %s" % (n / scale, unit)
    return "%d bytes" % n


def target_cells(job, temperature, peers):
    """(fastest peer text, speed-up, needed, floor ratio text, verdict)."""
    export = job.time(temperature, "export")
    best = fastest_peer(job, temperature, peers)
    needed = LARGE_SPEEDUP if job.large else SMALL_SPEEDUP
    problems = []
    speedup = None
    if export is None:
        problems.append("export failed")
    elif best is None:
        problems.append("no peer measured")
    else:
        speedup = best[1] / export
        if speedup < needed:
            problems.append("speed-up %.2f× < %.1f×" % (speedup, needed))
    floor_text = "–"
    if job.kind in ("yuv2bgr", "yuv2rgb") and temperature == "hot":
        floor = job.floor("hot")
        if export is not None and floor is not None:
            ratio = export / floor
            floor_text = "%.2f× (≤ %.1f×)" % (ratio, FLOOR_LIMIT)
            if ratio > FLOOR_LIMIT:
                problems.append("%.2f× the floor > %.1f×" % (ratio, FLOOR_LIMIT))
        else:
            floor_text = "– (≤ %.1f×)" % FLOOR_LIMIT
    peer_text = "%s %s" % (best[0], fmt_time(best[1])) if best else "–"
    verdict = "**FAIL** (" + "; ".join(problems) + ")" if problems else "pass"
    needed_text = ("≥ %.1f×" % needed) if job.large else "≥ 1× (not slower)"
    return peer_text, fmt_ratio(speedup), needed_text, floor_text, verdict


def tier_flags(jobs):
    flags = []
    for job in jobs:
        for temperature in TEMPERATURES:
            generic = job.time(temperature, "engine-generic")
            if generic is None:
                continue
            for tier in TIERS[1:]:
                t = job.time(temperature, "engine-" + tier)
                if t is not None and t > generic:
                    flags.append((job, temperature, tier, t / generic))
    return flags


def write_markdown(out, results, jobs, args):
    ctx = results["context"]
    excluded = ctx.get("opencv_excluded") == "yes"
    peers = tuple(p for p in PEERS if not (p == "opencv" and excluded))
    host_tier = ctx.get("zelk_host_tier", "unknown")
    reps = max((len(r.times) for j in jobs for t in TEMPERATURES for r in j.rows[t].values()),
               default=0)
    w = out.write

    w("# Benchmarks\n\n")
    w("Generated by `make bench` (`bench/run.sh`): Google Benchmark output turned into this page "
      "by `bench/report.py`. Do not edit by hand; rerun `make bench`.\n\n")
    w("Run of %s.\n\n" % ctx.get("date", "unknown date"))

    w("## Machine and build\n\n")
    w("| | |\n|---|---|\n")
    flags = cpu_flags()
    virt = " (virtual machine)" if "hypervisor" in flags else ""
    w("| Processor | %s%s |\n" % (cpu_model(), virt))
    w("| Cores | %s online; the run pinned to core %s (single thread) |\n"
      % (ctx.get("num_cpus", os.cpu_count()), args.cpu or ctx.get("zelk_allowed_cpus", "?")))
    w("| Last-level cache | %s, from %s |\n"
      % (size_text(ctx.get("zelk_llc_bytes", 0)), ctx.get("zelk_llc_source", "?")))
    w("| Tier the library selects here | %s |\n" % host_tier)
    w("| Operating system | %s %s |\n" % (platform.system(), platform.release()))
    w("| Compiler | %s; library `%s`, harness `-O2` |\n"
      % (ctx.get("zelk_compiler", "?"), ctx.get("zelk_library_flags", "").strip()))
    w("| Google Benchmark | %s (Debian libbenchmark-dev; the package's own library reports "
      "build type \"%s\", which concerns its timing loop only) |\n"
      % (package_version("libbenchmark-dev"), ctx.get("library_build_type", "?")))
    w("| OpenCV | %s (Debian libopencv-dev %s) |\n"
      % (ctx.get("opencv_version", "?"), package_version("libopencv-dev")))
    w("| libyuv | %s (Debian libyuv-dev %s) |\n"
      % (ctx.get("libyuv_version", "?"), package_version("libyuv-dev")))
    w("\n")

    w("## Method\n\n")
    w("- One process, one thread, pinned with `taskset` to one core. Every row of a job runs on "
      "the same buffers in the same run. Time per call is wall-clock, the fastest of %d "
      "repetitions of at least %s s each (each repetition the mean over its iterations); the "
      "repetitions of all rows run interleaved in random order, so a burst of load from other "
      "processes cannot skew one row alone.\n" % (reps, args.min_time))
    w("- **hot**: the same source and destination on every call (the 1080p and 720p jobs' "
      "buffers then sit in the last-level cache, the small jobs' in L2). **cold**: each call "
      "takes the "
      "next buffer set of a pool holding %s× the last-level cache (at least two sets), so its "
      "source and destination have been evicted since their last use.\n"
      % ctx.get("zelk_cold_pool_factor", "?"))
    w("- Rows: **export** is the whole exported call as a host makes it through the shared "
      "library (record and work-buffer allocation, setup, release included). **engine-TIER** "
      "is that tier's resize or conversion routine alone, called directly, with a record and "
      "work buffer built once by the same tier; tiers the processor lacks are not run. "
      "**opencv** and **libyuv** are the peers (calls below), **floor-store** and "
      "**floor-stream** the memory-traffic floor: an AVX2 loop that reads every source byte "
      "once and writes every destination byte once (cached or non-temporal stores); the "
      "floor of a row is the faster of the two.\n")
    w("- Peer calls: " + "; ".join(
        "%s: %s" % (KIND_TITLES[k], ", ".join("%s `%s`" % (p, PEER_CALLS[(p, k)]) for p in PEERS))
        for k in KIND_TITLES) + ". libyuv has no packed 24-bit scaler of its own; `RGBScale` "
      "(in `libyuv/scale_rgb.h` of this version) converts to 32-bit ARGB, scales and converts "
      "back, which is the closest 24-bit path it offers. OpenCV runs with "
      "`cv::setNumThreads(1)` and OpenCL off; libyuv uses its own CPU dispatch.\n")
    w("- The peers' colour conversions use limited-range BT.601 (Y − 16), ours the stored "
      "samples as they are; the work per pixel is comparable, the output bytes are not the "
      "same.\n")
    w("- Mpx/s counts output pixels. \"× peer\" is the fastest peer's time over the row's "
      "time (above 1 is faster than every peer); \"/ floor\" is the row's time over the "
      "floor's.\n")
    w("- OpenCV build check: %s → OpenCV rows **%s**.\n\n"
      % (ctx.get("opencv_verdict", "not recorded"),
         "excluded from the comparison" if excluded else "included"))

    w("## Targets\n\n")
    w("At the selected tier (%s), for the exports: at least %.0f× faster than the fastest peer "
      "on the 1080p and 720p jobs, not slower than any peer on the 640×480 and 320×240 jobs, "
      "and the I420 conversions within %.1f× of the hot traffic floor. The targets are "
      "judged on the hot rows, as the peers' reference figures were taken; the cold rows, "
      "where the larger jobs are bound by memory traffic for every implementation, are shown "
      "for information.\n\n" % (host_tier, LARGE_SPEEDUP, FLOOR_LIMIT))
    w("| Job | Buffers | Export | Fastest peer | Speed-up | Needed | Export / hot floor | Verdict |\n")
    w("|---|---|---|---|---|---|---|---|\n")
    failures = 0
    for job in jobs:
        for temperature in TEMPERATURES:
            peer, speedup, needed, floor_text, verdict = target_cells(job, temperature, peers)
            if temperature == "hot":
                failures += verdict != "pass"
            else:
                verdict = "information (%s)" % ("above" if verdict == "pass" else "below")
            w("| %s | %s | %s | %s | %s | %s | %s | %s |\n"
              % (job.title, temperature, fmt_time(job.time(temperature, "export")), peer,
                 speedup, needed, floor_text, verdict))
    w("\n%d of %d hot rows pass.\n\n" % (len(jobs) - failures, len(jobs)))

    export_failures = [(j, t, j.rows[t]["export"].error) for j in jobs for t in TEMPERATURES
                       if "export" in j.rows[t] and j.rows[t]["export"].error]
    if export_failures:
        w("**Warning:** the sanity call of the export did not return 1 for %d rows: %s.\n\n"
          % (len(export_failures), ", ".join(sorted({"%s" % j.title for j, _, _ in export_failures}))))

    w("## Tier check\n\n")
    flagged = tier_flags(jobs)
    measured = [(j, t) for j in jobs for t in TEMPERATURES
                if j.time(t, "engine-generic") is not None]
    if not measured:
        w("No generic-tier time was measured (the engine routines failed), so the tiers could "
          "not be compared.\n\n")
    elif not flagged:
        w("Every tier is at least as fast as the generic tier on every job.\n\n")
    else:
        beyond = sum(1 for f in flagged if f[3] > TIER_NOISE)
        w("Tiers slower than the plain generic tier on the same job and buffers (%d by more "
          "than %d%%, beyond the run-to-run noise of this machine):\n\n"
          % (beyond, round((TIER_NOISE - 1) * 100)))
        w("| Job | Buffers | Tier | Time over generic | Beyond noise |\n|---|---|---|---|---|\n")
        for job, temperature, tier, ratio in flagged:
            w("| %s | %s | %s | %.2f× | %s |\n" % (job.title, temperature, tier, ratio,
                                                   "**yes**" if ratio > TIER_NOISE else "no"))
        w("\n")

    w("## Plot\n\n![Output megapixels per second, hot and cold](benchmarks.png)\n\n")

    w("## All rows\n\n")
    for job in jobs:
        w("### %s\n\n" % job.title)
        w("| Row | hot: time | Mpx/s | × peer | / floor | cold: time | Mpx/s | × peer | / floor | Note |\n")
        w("|---|---|---|---|---|---|---|---|---|---|\n")
        for impl in IMPLS:
            cells = [impl]
            notes = []
            for temperature in TEMPERATURES:
                row = job.rows[temperature].get(impl)
                best = fastest_peer(job, temperature, peers)
                floor = job.floor(temperature)
                t = row.time if row else None
                mpx = megapixels_per_second(job, temperature, impl)
                cells += [fmt_time(t), "–" if mpx is None else "%.0f" % mpx,
                          fmt_ratio(best[1] / t if (t and best and impl not in PEERS + FLOORS)
                                    else None),
                          fmt_ratio(t / floor if (t and floor) else None)]
                if row is None:
                    notes.append("not run")
                elif row.error:
                    notes.append(row.error)
                elif row.label:
                    notes.append(row.label)
            if impl == "opencv" and excluded:
                notes.append("excluded: " + ctx.get("opencv_verdict", ""))
            if impl in PEERS:
                notes.append("`%s`" % PEER_CALLS[(impl, job.kind)])
            unique = []
            for n in notes:
                if n not in unique:
                    unique.append(n)
            cells.append("; ".join(unique))
            w("| " + " | ".join(cells) + " |\n")
        sets = [r.pool_sets for r in job.rows["cold"].values() if r.pool_sets]
        if sets:
            w("\nCold pool: %d buffer sets.\n" % int(sets[0]))
        w("\n")

    w("## OpenCV build information\n\n")
    info = ""
    if args.opencv_info and os.path.exists(args.opencv_info):
        with open(args.opencv_info) as f:
            info = f.read().strip("\n")
    w("<details><summary><code>cv::getBuildInformation()</code> of the OpenCV the run "
      "used</summary>\n\n```text\n%s\n```\n\n</details>\n\n" % (info or "not recorded"))

    w("## Rerun\n\n")
    w("```sh\nmake bench          # or: bash bench/run.sh\n```\n\n")
    w("It installs what is missing, builds `build/bench` in release mode with "
      "`-DZELK_BUILD_BENCH=ON`, runs the program pinned to one core and rewrites this page "
      "and `docs/benchmarks.png`. Knobs: `ZELK_BENCH_CPU` (core), `ZELK_BENCH_MIN_TIME` "
      "(seconds per repetition), `ZELK_BENCH_REPETITIONS`, `ZELK_BENCH_FILTER` (a Google "
      "Benchmark filter regex). The raw results stay in `build/bench/results.json`.\n")


def plot_label(job):
    short = {"linear": "bilinear", "nearest": "nearest", "yuv2bgr": "I420>BGR",
             "yuv2rgb": "I420>RGB"}[job.kind]
    return '"%s %s"' % (short, job.size.replace("-", ">"))


def write_plot_data(out, jobs, excluded):
    """Two blocks (hot, cold); columns: label, export, opencv, libyuv, floor (Mpx/s)."""
    for index, temperature in enumerate(TEMPERATURES):
        if index:
            out.write("\n\n")
        out.write("# %s: job export opencv libyuv floor (output Mpx/s, ? = not measured)\n"
                  % temperature)
        for job in jobs:
            values = []
            for impl in ("export", "opencv", "libyuv"):
                mpx = megapixels_per_second(job, temperature, impl)
                if impl == "opencv" and excluded:
                    mpx = None
                values.append("?" if mpx is None else "%.3f" % mpx)
            floor = job.floor(temperature)
            pixels = next((r.out_pixels for r in job.rows[temperature].values() if r.out_pixels),
                          None)
            values.append("?" if (floor is None or not pixels) else "%.3f" % (pixels / floor))
            out.write("%s %s\n" % (plot_label(job), " ".join(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--json", required=True, help="Google Benchmark JSON output")
    parser.add_argument("--markdown", required=True, help="page to write")
    parser.add_argument("--plot-data", required=True, help="gnuplot data file to write")
    parser.add_argument("--opencv-info", help="file holding cv::getBuildInformation()")
    parser.add_argument("--cpu", help="core the run was pinned to")
    parser.add_argument("--min-time", default="?", help="--benchmark_min_time of the run")
    parser.add_argument("--tiers", required=True, help="the build's tier list (tiers.txt)")
    args = parser.parse_args()
    set_tiers(args.tiers)

    with open(args.json) as f:
        results = json.load(f)
    jobs = load_jobs(results)
    if not jobs:
        sys.exit("report.py: no benchmark rows in " + args.json)
    with open(args.markdown, "w") as out:
        write_markdown(out, results, jobs, args)
    with open(args.plot_data, "w") as out:
        write_plot_data(out, jobs, results["context"].get("opencv_excluded") == "yes")


if __name__ == "__main__":
    main()
