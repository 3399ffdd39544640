#!/usr/bin/env python3
"""Turns the benchmark's JSON output into docs/benchmarks.md and the data
file the gnuplot script draws.

Row names are <job>/<size>/<hot|cold>/<impl>[/real_time]. The measurement
runs several times (one JSON file per run, --json given once per file); in
each run a row's time is the fastest of its repetitions (each repetition
the mean time per call over its iterations): on a shared machine noise only
ever adds time. A row's time is the median of its runs' times, and every
ratio a verdict reads (speed-up, time over the floor) is taken run by run
and its median judged, so one disturbed run cannot flip a verdict; the
report shows each ratio's spread over the runs. Standard library only.
"""

import argparse
import json
import os
import platform
import statistics
import subprocess
import sys

PEERS = ("opencv", "libyuv", "swscale")
FLOORS = ("floor-store", "floor-stream")
LIMIT = "compute-limit"
# The export timer's rows: the x86-64 library, and the 32-bit builds with
# the most each may take over it.
TIMER_BASE = "timer-linux-x64"
TIMER_BUILDS = (("timer-windows-x86", "windows-x86 DLL under Wine", 1.15),
                ("timer-linux-i386", "linux-i386 shared library", 1.3))
# The tiers in order, as the build lists them (--tiers); set by main().
TIERS = ()
IMPLS = ()


def set_tiers(path):
    global TIERS, IMPLS
    with open(path) as f:
        TIERS = tuple(line.strip() for line in f if line.strip())
    IMPLS = (("export",) + tuple("engine-" + t for t in TIERS) + PEERS +
             tuple("libyuv-" + t for t in TIERS[:-1]) + FLOORS + (LIMIT, TIMER_BASE) +
             tuple(b[0] for b in TIMER_BUILDS))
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
    ("swscale", "linear"): "sws_scale RGB24 to RGB24 SWS_BILINEAR",
    ("swscale", "nearest"): "sws_scale RGB24 to RGB24 SWS_POINT",
    ("swscale", "yuv2bgr"): "sws_scale YUV420P to BGR24",
    ("swscale", "yuv2rgb"): "sws_scale YUV420P to RGB24",
}
# Targets at the tier this machine selects, for the exports, on every row
# (hot and cold): at least SPEEDUP times faster than the fastest peer, or,
# where the job is bound by memory, within FLOOR_LIMIT of the traffic floor
# of the same buffers.
SPEEDUP = 2.0
FLOOR_LIMIT = 1.25
# Bilinear 1080p <-> 720p: the export within this factor of the higher of
# its compute limit and its floor.
LIMIT_FACTOR = 1.3
# Each vector tier's engine routine against libyuv held to its instructions.
TIER_SPEEDUP = 1.5
# A tier this much slower than generic is beyond the run-to-run noise here.
TIER_NOISE = 1.05


class Row:
    def __init__(self):
        self.run_times = {}  # run index -> microseconds, one per repetition
        self.error = None
        self.label = ""
        self.out_pixels = None
        self.pool_sets = None
        self.counters = {}

    def time_of_run(self, run):
        times = self.run_times.get(run)
        return min(times) if times and not self.error else None

    @property
    def times(self):
        """The row's time in each run that measured it, in run order."""
        if self.error:
            return []
        return [min(t) for _, t in sorted(self.run_times.items()) if t]

    @property
    def time(self):
        times = self.times
        return statistics.median(times) if times else None


class Job:
    def __init__(self, kind, size):
        self.kind = kind
        self.size = size
        self.rows = {t: {} for t in TEMPERATURES}
        self.runs = []

    @property
    def name(self):
        return self.kind + "/" + self.size

    @property
    def title(self):
        return KIND_TITLES.get(self.kind, self.kind) + " " + self.size.replace("-", " to ")

    def time(self, temperature, impl, run=None):
        """The median over the runs, or the time of one run."""
        row = self.rows[temperature].get(impl)
        if not row:
            return None
        return row.time if run is None else row.time_of_run(run)

    def floor(self, temperature, run=None):
        times = [self.time(temperature, f, run) for f in FLOORS]
        times = [t for t in times if t is not None]
        return min(times) if times else None

    def ratios(self, temperature, ratio):
        """ratio(run) over the runs, leaving out runs it has no value for."""
        values = [ratio(run) for run in self.runs]
        return [v for v in values if v is not None]


class Spread:
    """A ratio over the runs: its median (what verdicts judge) and range."""

    def __init__(self, values):
        self.values = sorted(values)

    @property
    def median(self):
        return statistics.median(self.values) if self.values else None

    def text(self, digits=2):
        if not self.values:
            return "–"
        median = fmt_ratio(self.median, digits)
        if len(self.values) < 2:
            return median
        return "%s (%s–%s)" % (median, ("%." + str(digits) + "f") % self.values[0],
                                fmt_ratio(self.values[-1], digits))


def to_microseconds(value, unit):
    return value * {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[unit]


def load_jobs(runs):
    """Jobs in the order their rows were registered (the run interleaves them)."""
    jobs = {}
    first_family = {}
    for run, results in enumerate(runs):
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
            if run not in jobs[key].runs:
                jobs[key].runs.append(run)
            family = entry.get("family_index", len(first_family))
            first_family[key] = min(first_family.get(key, family), family)
            row = jobs[key].rows[temperature].setdefault(impl, Row())
            if entry.get("error_occurred"):
                row.error = entry.get("error_message", "failed")
                continue
            row.run_times.setdefault(run, []).append(
                to_microseconds(entry["real_time"], entry.get("time_unit", "ns")))
            row.label = entry.get("label", "")
            row.out_pixels = entry.get("out_pixels")
            row.pool_sets = entry.get("pool_sets")
            for key2 in ("horizontal_blocks", "vertical_blocks") + tuple(LOOP_OPS):
                if key2 in entry:
                    row.counters[key2] = entry[key2]
    return [jobs[k] for k in sorted(jobs, key=lambda k: first_family[k])]


def fastest_peer(job, temperature, peers, run=None):
    best = None
    for peer in peers:
        t = job.time(temperature, peer, run)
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


def cpu_signature():
    """CPUID family, model and stepping: the core without its trade name."""
    fields = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if not line.strip():
                    break
                key, _, value = line.partition(":")
                fields[key.strip()] = value.strip()
    except OSError:
        pass
    if "cpu family" not in fields:
        return "CPUID signature unknown"
    return "CPUID family %s model %s stepping %s" % (
        fields.get("cpu family"), fields.get("model", "?"), fields.get("stepping", "?"))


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


def speedup_spread(job, temperature, impl, peers):
    """The fastest peer's time over the row's, run by run."""
    def ratio(run):
        t = job.time(temperature, impl, run)
        best = fastest_peer(job, temperature, peers, run)
        return best[1] / t if (t and best) else None
    return Spread(job.ratios(temperature, ratio))


def floor_spread(job, temperature, impl):
    """The row's time over the floor's, run by run."""
    def ratio(run):
        t = job.time(temperature, impl, run)
        floor = job.floor(temperature, run)
        return t / floor if (t and floor) else None
    return Spread(job.ratios(temperature, ratio))


def target_cells(job, temperature, peers):
    """(fastest peer text, speed-up, floor ratio, verdict) of the export,
    the ratios with their spread over the runs and judged by their median."""
    export = job.time(temperature, "export")
    best = fastest_peer(job, temperature, peers)
    speedups = speedup_spread(job, temperature, "export", peers)
    floors = floor_spread(job, temperature, "export")
    speedup = speedups.median
    ratio = floors.median
    if export is None:
        verdict = "**FAIL** (export failed)"
    elif speedup is None and ratio is None:
        verdict = "**FAIL** (no peer and no floor measured)"
    elif speedup is not None and speedup >= SPEEDUP:
        verdict = "pass (speed)"
    elif ratio is not None and ratio <= FLOOR_LIMIT:
        verdict = "pass (floor)"
    else:
        verdict = "**FAIL** (%s× the peer, %s the floor)" % (
            "–" if speedup is None else "%.2f" % speedup,
            "–" if ratio is None else "%.2f×" % ratio)
    peer_text = "%s %s" % (best[0], fmt_time(best[1])) if best else "–"
    return peer_text, speedups.text(), floors.text(), verdict


def tier_rows(jobs):
    """(job, temperature, tier, engine time, masked libyuv time, ratio spread)."""
    rows = []
    for job in jobs:
        for temperature in TEMPERATURES:
            for tier in TIERS[:-1]:
                ours = job.time(temperature, "engine-" + tier)
                theirs = job.time(temperature, "libyuv-" + tier)
                if ours is None and theirs is None:
                    continue

                def ratio(run, tier=tier):
                    a = job.time(temperature, "engine-" + tier, run)
                    b = job.time(temperature, "libyuv-" + tier, run)
                    return b / a if (a and b) else None
                rows.append((job, temperature, tier, ours, theirs,
                             Spread(job.ratios(temperature, ratio))))
    return rows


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


# Operations per block of sixteen values in the AVX2 bilinear kernels, by
# the kind of execution unit they need.
HORIZONTAL_OPS = {"multiply": 3, "shuffle": 1, "add": 1}   # vpmaddubsw x2, vpmulhrsw; vpshufb; vpaddw
VERTICAL_OPS = {"multiply": 2, "shuffle": 1, "add": 2}     # vpmulhw, vpmulhrsw; (vpackuswb + vpermq)/2; vpsubw, vpaddw

# Every operation one pass of each loop the AVX2 export runs executes, loads
# and stores included, counted in the loops' machine code (g++ 12, -O3):
# multiplies (vpmaddubsw, vpmulhrsw, vpmulhw), shuffles (vpshufb,
# vpackuswb, vpermq, vinserti128), additions (vpaddw, vpsubw, vpblendd),
# loads (a memory operand counts as one) and stores. The benchmark counts
# how often each loop runs for the job (counters loop_*).
LOOP_OPS = {
    # fixed-tap chain block, 16 columns of two rows: 18 window loads, 9
    # blends, 9 vpshufb, 9 vpmaddubsw, 6 vpaddw, 6 vpmulhrsw, 4 vpackuswb,
    # 2 vpermq, two weight operands from the stack, 4 stores, and every
    # other block 9 prefetches (a load each)
    "loop_tap_chain_blocks": {"multiply": 15, "shuffle": 15, "add": 15, "load": 24.5, "store": 4},
    # window-pass register, 16 values: 2 window loads, a blend, vpshufb, two
    # vpmaddubsw, vpmulhrsw, vpaddw, one store
    "loop_window_registers": {"multiply": 3, "shuffle": 1, "add": 2, "load": 2, "store": 1},
    # horizontal-pass block, 16 columns (the columns after the planned blocks)
    "loop_horizontal_blocks": {"multiply": 9, "shuffle": 13, "add": 9, "load": 21, "store": 3},
    # vertical-pass step, 64 values: 8 row loads, a prefetch, 4 vpsubw, 4
    # vpmulhw, 4 vpaddw, 4 vpmulhrsw, 2 vpackuswb, 2 vpermq, 2 stores
    "loop_vertical_steps": {"multiply": 8, "shuffle": 4, "add": 8, "load": 9, "store": 2},
}
PORTS = ("multiply", "shuffle", "multiply_shuffle", "add", "load", "store")


def port_throughput(run_context):
    """Operations per cycle of each kind, as the run's probes measured them."""
    values = {}
    for port in PORTS:
        try:
            values[port] = float(run_context.get("zelk_port_" + port, ""))
        except ValueError:
            return None
    return values


def fair_bound(counters, ports):
    """(cycles, binding resource, operation totals) of the port-pressure
    bound: the slowest of the multiply, shuffle, shared multiply+shuffle,
    vector (every vector operation on the addition pipes), load and store
    pressures."""
    totals = {k: 0.0 for k in ("multiply", "shuffle", "add", "load", "store")}
    for loop, ops in LOOP_OPS.items():
        n = counters.get(loop, 0)
        for kind, count in ops.items():
            totals[kind] += n * count
    m, sh, a = totals["multiply"], totals["shuffle"], totals["add"]
    pressures = {
        "multiply": m / ports["multiply"],
        "shuffle": sh / ports["shuffle"],
        "multiply+shuffle": (m + sh) / ports["multiply_shuffle"],
        "vector": (m + sh + a) / ports["add"],
        "load": totals["load"] / ports["load"],
        "store": totals["store"] / ports["store"],
    }
    binding = max(pressures, key=pressures.get)
    return pressures[binding], binding, totals


def write_compute_limit(w, jobs, ctx, runs):
    limited = [j for j in jobs if j.time("hot", LIMIT) is not None]
    w("## Compute limit of the bilinear resize\n\n")
    if not limited:
        w("Not measured in this run.\n\n")
        return
    clock = None
    try:
        clock = float(ctx.get("zelk_clock_ghz", ""))
    except ValueError:
        pass
    w("### Register-only limit\n\n")
    w("The AVX2 tier's bilinear resize in two passes computes every interior "
      "value twice: a horizontal pass per source row it uses, 64·a + pmulhrsw(64·(b − a), 2e) "
      "(equal to (a·w0 + b·w1 + 128) >> 8), and a vertical pass per destination row, "
      "pmulhrsw(T + pmulhw(B − T, 4e), 512) (equal to (T·(16384 − e) + B·e + 2^19) >> 20; for "
      "e above one half the rows change roles, at one half pmulhw gives way to a shift). "
      "In 256-bit registers a block of sixteen values costs:\n\n")
    w("| Pass | Multiply unit | Shuffle/shift unit | Add unit | Total |\n|---|---|---|---|---|\n")
    for name, ops in (("horizontal", HORIZONTAL_OPS), ("vertical", VERTICAL_OPS)):
        w("| %s | %d | %d | %d | %d |\n" % (name, ops["multiply"], ops["shuffle"], ops["add"],
                                          sum(ops.values())))
    w("\n(horizontal: `vpshufb` gathers the byte pairs, two `vpmaddubsw` form 64·a and 64·d, "
      "`vpmulhrsw` and `vpaddw` finish; vertical: `vpsubw`, `vpmulhw`, `vpaddw`, `vpmulhrsw` "
      "for the rounding shift, and half a `vpackuswb` and a `vpermq` to pack two blocks into "
      "32 bytes). The loads of the source windows, weights and row buffers and the stores are "
      "left out. The **compute-limit** row runs that instruction sequence on "
      "register-resident data, four independent blocks per step to cover the latencies, no "
      "loads or stores: the limit of that way of writing the arithmetic, not of the output "
      "bytes (the fixed-tap sweeps below reach the same bytes with fewer operations).\n\n")
    w("| Job | H blocks | V blocks | Operations | Measured limit | Hot floor | Export (hot) "
      "| Export / limit | Export / max(limit, floor) |\n")
    w("|---|---|---|---|---|---|---|---|---|\n")
    for job in limited:
        row = job.rows["hot"][LIMIT]
        h = row.counters.get("horizontal_blocks", 0)
        v = row.counters.get("vertical_blocks", 0)
        ops = h * sum(HORIZONTAL_OPS.values()) + v * sum(VERTICAL_OPS.values())

        def over_limit(run, job=job):
            t = job.time("hot", "export", run)
            limit = job.time("hot", LIMIT, run)
            return t / limit if (t and limit) else None

        def over_base(run, job=job):
            bases = [t for t in (job.time("hot", LIMIT, run), job.floor("hot", run))
                     if t is not None]
            t = job.time("hot", "export", run)
            return t / max(bases) if (t and bases) else None
        spread = Spread(job.ratios("hot", over_base))
        ratio = spread.median
        verdict = "–" if ratio is None else ("%s (%s)" % (
            spread.text(), "pass" if ratio <= LIMIT_FACTOR
            else "**FAIL**, target ≤ %.1f×" % LIMIT_FACTOR))
        w("| %s | %.0f | %.0f | %.0f | %s | %s | %s | %s | %s |\n"
          % (job.title, h, v, ops, fmt_time(row.time), fmt_time(job.floor("hot")),
             fmt_time(job.time("hot", "export")), Spread(job.ratios("hot", over_limit)).text(),
             verdict))
    w("\n")

    w("### Fair limit\n\n")
    w("A port-pressure bound on the arithmetic the export really executes: every operation "
      "of every loop it runs for the job, loads and stores included, each loop's operations "
      "counted in its machine code and multiplied by how often the job runs it (the "
      "benchmark plans the job with the tier's own setup and planners). Per cycle this core "
      "issues at most the throughput of each kind that the benchmark measures on it, beside "
      "its clock, in every run: a loop of twelve independent operations of one kind per step "
      "(multiplies: `vpmaddubsw`; shuffles: `vpshufb`; multiplies and shuffles half and half, "
      "which share pipes; additions: `vpaddw`, on the pipes every vector operation can use; "
      "32-byte loads from and stores into the first-level cache), each timed against a chain "
      "of dependent additions run right after it. The bound is the slowest of: multiplies / "
      "multiply throughput, shuffles / shuffle throughput, (multiplies + shuffles) / mixed "
      "throughput, all vector operations / addition throughput, loads / load throughput, "
      "stores / store throughput.\n\n")
    w("| Loop | Multiplies | Shuffles | Additions | Loads | Stores |\n|---|---|---|---|---|---|\n")
    names = {"loop_tap_chain_blocks": "fixed-tap chain block (16 columns, 2 rows)",
             "loop_window_registers": "window pass (16 values)",
             "loop_horizontal_blocks": "horizontal pass block (16 columns)",
             "loop_vertical_steps": "vertical pass step (64 values)"}
    for loop, ops in LOOP_OPS.items():
        w("| %s | %g | %g | %g | %g | %g |\n" % (names[loop], ops["multiply"], ops["shuffle"],
                                               ops["add"], ops["load"], ops["store"]))
    measured = [port_throughput(r["context"]) for r in runs]
    measured = [m for m in measured if m]
    if measured:
        w("\nThroughputs measured here (operations per cycle; median over the runs): %s.\n\n"
          % ", ".join("%s %.2f" % (port.replace("_", "+"),
                                   statistics.median(m[port] for m in measured))
                      for port in PORTS))
    w("| Job | Loop runs | Operations (mul / shuf / add / load / store) | Bound | Binding "
      "| Fair limit | Hot floor | Export (hot) | Export / max(fair limit, floor) |\n")
    w("|---|---|---|---|---|---|---|---|---|\n")
    for job in limited:
        row = job.rows["hot"][LIMIT]
        counters = row.counters
        if not any(k in counters for k in LOOP_OPS):
            continue

        def fair_time(run, job=job):
            if run >= len(runs):
                return None
            ports = port_throughput(runs[run]["context"])
            try:
                ghz = float(runs[run]["context"].get("zelk_clock_ghz", ""))
            except ValueError:
                return None
            if not ports:
                return None
            cycles, _, _ = fair_bound(job.rows["hot"][LIMIT].counters, ports)
            return cycles / (ghz * 1e3)

        def over_fair(run, job=job):
            bases = [t for t in (fair_time(run), job.floor("hot", run)) if t is not None]
            t = job.time("hot", "export", run)
            return t / max(bases) if (t and bases) else None
        fair_times = [t for t in (fair_time(r) for r in job.runs) if t is not None]
        if not fair_times:
            continue
        ports = port_throughput(runs[job.runs[0]]["context"])
        cycles, binding, totals = fair_bound(counters, ports)
        spread = Spread(job.ratios("hot", over_fair))
        ratio = spread.median
        verdict = "–" if ratio is None else ("%s (%s)" % (
            spread.text(), "pass" if ratio <= LIMIT_FACTOR
            else "**FAIL**, target ≤ %.1f×" % LIMIT_FACTOR))
        runs_text = ", ".join("%s %.0f" % (names[k].split(" (")[0], counters[k])
                              for k in LOOP_OPS if counters.get(k))
        w("| %s | %s | %.0f / %.0f / %.0f / %.0f / %.0f | %.0f cycles | %s | %s | %s | %s | %s |\n"
          % (job.title, runs_text, totals["multiply"], totals["shuffle"], totals["add"],
             totals["load"], totals["store"], cycles, binding,
             fmt_time(statistics.median(fair_times)), fmt_time(job.floor("hot")),
             fmt_time(job.time("hot", "export")), verdict))
    w("\nThe target is the export within %.1f× of the higher of the fair limit and the "
      "floor; the bound and binding resource shown are those of the first run.\n\n"
      % LIMIT_FACTOR)


def write_32bit_builds(w, jobs):
    w("## The 32-bit builds\n\n")
    timed = [j for j in jobs if any(j.time(t, TIMER_BASE) for t in TEMPERATURES)]
    if not timed:
        w("Not measured in this run.\n\n")
        return
    w("The same jobs through the same exports, hot and cold, of the primary product, the "
      "32-bit DLL (built with mingw-w64, run under Wine), and of the linux-i386 shared "
      "library, beside the x86-64 shared library, all three timed by one program "
      "(`bench/export_timer`, built with each toolchain): the same buffer pools, timing and "
      "interleaving as the rows above, run right after the benchmark in each run. Targets: "
      "%s.\n\n" % "; ".join("the %s within %.2f× of the x86-64 library" % (title, limit)
                              for _, title, limit in TIMER_BUILDS))
    w("| Job | Buffers | x86-64 | %s | Verdict |\n" % " | ".join(
        "%s | / x86-64" % title for _, title, _ in TIMER_BUILDS))
    w("|---|---|---|%s---|\n" % ("---|---|" * len(TIMER_BUILDS)))
    failures = judged = 0
    for job in timed:
        for temperature in TEMPERATURES:
            base = job.time(temperature, TIMER_BASE)
            cells = []
            verdicts = []
            for impl, title, limit in TIMER_BUILDS:
                def ratio(run, impl=impl, job=job, temperature=temperature):
                    a = job.time(temperature, impl, run)
                    b = job.time(temperature, TIMER_BASE, run)
                    return a / b if (a and b) else None
                spread = Spread(job.ratios(temperature, ratio))
                cells += [fmt_time(job.time(temperature, impl)), spread.text()]
                if spread.median is not None:
                    judged += 1
                    if spread.median > limit:
                        failures += 1
                        verdicts.append("**FAIL** (%s)" % title.split(" ")[0])
            w("| %s | %s | %s | %s | %s |\n" % (job.title, temperature, fmt_time(base),
                                                " | ".join(cells),
                                                "; ".join(verdicts) or "pass"))
    w("\n%d of %d comparisons pass.\n\n" % (judged - failures, judged))


def write_tier_targets(w, jobs):
    w("## Tiers against libyuv held to the same instructions\n\n")
    rows = tier_rows(jobs)
    if not rows:
        w("Not measured in this run.\n\n")
        return
    w("Each tier's engine routine against libyuv with `MaskCpuFlags` limited to that tier's "
      "instructions, same job and buffers. Target for tiers 1 to %d: at least %.1f× faster. "
      "The generic tier (x87) is shown as it is, beside libyuv's plain C code.\n\n"
      % (len(TIERS) - 2, TIER_SPEEDUP))
    w("| Job | Buffers | Tier | Engine | libyuv (masked) | Speed-up | Verdict |\n")
    w("|---|---|---|---|---|---|---|\n")
    failures = judged = 0
    for job, temperature, tier, ours, theirs, spread in rows:
        ratio = spread.median
        if tier == TIERS[0]:
            verdict = "as it is"
        elif ratio is None:
            verdict = "not measured"
        else:
            judged += 1
            ok = ratio >= TIER_SPEEDUP
            failures += not ok
            verdict = "pass" if ok else "**FAIL**"
        w("| %s | %s | %s | %s | %s | %s | %s |\n"
          % (job.title, temperature, tier, fmt_time(ours), fmt_time(theirs), spread.text(),
             verdict))
    w("\n%d of %d tier rows pass.\n\n" % (judged - failures, judged))


def write_markdown(out, runs, jobs, args):
    ctx = runs[0]["context"]
    peers = PEERS
    host_tier = ctx.get("zelk_host_tier", "unknown")
    reps = max((len(times) for j in jobs for t in TEMPERATURES for r in j.rows[t].values()
                for times in r.run_times.values()), default=0)
    w = out.write

    w("# Benchmarks\n\n")
    w("Generated by `make bench` (`bench/run.sh`): Google Benchmark output turned into this page "
      "by `bench/report.py`. Do not edit by hand; rerun `make bench`.\n\n")
    w("Run of %s.\n\n" % ctx.get("date", "unknown date"))

    w("## Machine and build\n\n")
    w("| | |\n|---|---|\n")
    flags = cpu_flags()
    virt = " (virtual machine)" if "hypervisor" in flags else ""
    w("| Processor | x86-64, %s%s; clock %s GHz, measured by a chain of dependent additions |\n"
      % (cpu_signature(), virt, ctx.get("zelk_clock_ghz", "?")))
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
    w("| OpenCV | %s (Debian libopencv-dev %s), %s thread |\n"
      % (ctx.get("opencv_version", "?"), package_version("libopencv-dev"),
         ctx.get("opencv_threads", "?")))
    w("| libyuv | %s (Debian libyuv-dev %s), 1 thread (it has no threads) |\n"
      % (ctx.get("libyuv_version", "?"), package_version("libyuv-dev")))
    w("| swscale | %s (Debian libswscale-dev %s), %s thread |\n"
      % (ctx.get("swscale_version", "?"), package_version("libswscale-dev"),
         ctx.get("swscale_threads", "?")))
    w("\n")

    w("## Method\n\n")
    w("- One process, one thread, pinned with `taskset` to one core. Every row of a job runs on "
      "the same buffers in the same run. In each run, time per call is wall-clock, the fastest "
      "of %d repetitions of at least %s s each (each repetition the mean over its iterations); "
      "the repetitions of all rows run interleaved in random order, so a burst of load from "
      "other processes cannot skew one row alone.\n" % (reps, args.min_time))
    w("- The whole measurement runs %d times, each run a process of its own. A row's time is "
      "the median of its runs' times. Each ratio a verdict reads (speed-up over the fastest "
      "peer, time over the floor, over the compute limit, over masked libyuv) is taken within "
      "each run, on times measured side by side, and a row passes only if the median of its "
      "runs' ratios passes; the tables give that median and, in brackets, the lowest and "
      "highest run.\n" % len(runs))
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
      "**opencv**, **libyuv** and **swscale** are the peers (calls below); **libyuv-TIER** "
      "is libyuv with `libyuv::MaskCpuFlags` holding its dispatch to the instructions of "
      "our tier TIER (generic: its plain C code; both SSSE3 tiers: SSSE3, as libyuv has no "
      "MOVBE flag), restored after the row. **floor-store** and "
      "**floor-stream** are the memory-traffic floor: an AVX2 loop that reads every source byte "
      "once and writes every destination byte once (cached or non-temporal stores); the "
      "floor of a row is the faster of the two. **compute-limit** (bilinear 1080p and 720p) "
      "is the AVX2 tier's arithmetic alone, on registers (section below).\n")
    w("- Peer calls: " + "; ".join(
        "%s: %s" % (KIND_TITLES[k], ", ".join("%s `%s`" % (p, PEER_CALLS[(p, k)]) for p in PEERS))
        for k in KIND_TITLES) + ". libyuv has no packed 24-bit scaler of its own; `RGBScale` "
      "(in `libyuv/scale_rgb.h` of this version) converts to 32-bit ARGB, scales and converts "
      "back, which is the closest 24-bit path it offers. OpenCV runs with "
      "`cv::setNumThreads(1)` and OpenCL off; libyuv uses its own CPU dispatch. swscale: one "
      "context per job from `sws_getContext` (the flags above; SWS_BILINEAR for the "
      "conversions), made before timing as a host caches it, one `sws_scale` per call.\n")
    w("- The peers' colour conversions use limited-range BT.601 (Y − 16), ours the stored "
      "samples as they are; the work per pixel is comparable, the output bytes are not the "
      "same.\n")
    w("- Mpx/s counts output pixels. \"× peer\" is the fastest peer's time over the row's "
      "time (above 1 is faster than every peer); \"/ floor\" is the row's time over the "
      "floor's.\n")
    w("\n")

    w("## Targets\n\n")
    w("At the selected tier (%s), for the exports, on every row, hot and cold: at least "
      "%.0f× faster than the fastest peer (%s) on the same buffers, or, where the job is "
      "bound by memory, within %.2f× of the traffic floor of the same buffers.\n\n"
      % (host_tier, SPEEDUP, ", ".join(peers), FLOOR_LIMIT))
    w("| Job | Buffers | Export | Fastest peer | Speed-up (≥ %.0f×) | Export / floor (≤ %.2f×) "
      "| Verdict |\n" % (SPEEDUP, FLOOR_LIMIT))
    w("|---|---|---|---|---|---|---|\n")
    failures = 0
    for job in jobs:
        for temperature in TEMPERATURES:
            peer, speedup, floor_text, verdict = target_cells(job, temperature, peers)
            failures += not verdict.startswith("pass")
            w("| %s | %s | %s | %s | %s | %s | %s |\n"
              % (job.title, temperature, fmt_time(job.time(temperature, "export")), peer,
                 speedup, floor_text, verdict))
    total = len(jobs) * len(TEMPERATURES)
    w("\n%d of %d rows pass.\n\n" % (total - failures, total))

    write_compute_limit(w, jobs, ctx, runs)
    write_32bit_builds(w, jobs)
    write_tier_targets(w, jobs)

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
            if all(job.rows[t].get(impl) is None for t in TEMPERATURES):
                continue
            cells = [impl]
            notes = []
            for temperature in TEMPERATURES:
                row = job.rows[temperature].get(impl)
                best = fastest_peer(job, temperature, peers)
                floor = job.floor(temperature)
                t = row.time if row else None
                mpx = megapixels_per_second(job, temperature, impl)
                cells += [fmt_time(t), "–" if mpx is None else "%.0f" % mpx,
                          fmt_ratio(best[1] / t if (t and best and impl.startswith(("export", "engine-")))
                                    else None),
                          fmt_ratio(t / floor if (t and floor) else None)]
                if row is None:
                    notes.append("not run")
                elif row.error:
                    notes.append(row.error)
                elif row.label:
                    notes.append(row.label)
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

    w("## Rerun\n\n")
    w("```sh\nmake bench          # or: bash bench/run.sh\n```\n\n")
    w("It installs what is missing, builds `build/bench` in release mode with "
      "`-DZELK_BUILD_BENCH=ON`, runs the program pinned to one core and rewrites this page "
      "and `docs/benchmarks.png`. Knobs: `ZELK_BENCH_CPU` (core), `ZELK_BENCH_MIN_TIME` "
      "(seconds per repetition), `ZELK_BENCH_REPETITIONS`, `ZELK_BENCH_FILTER` (a Google "
      "Benchmark filter regex). The raw results stay in `build/bench/results-RUN.json`; `ZELK_BENCH_RUNS` sets the number of runs.\n")


def plot_label(job):
    short = {"linear": "bilinear", "nearest": "nearest", "yuv2bgr": "I420>BGR",
             "yuv2rgb": "I420>RGB"}[job.kind]
    return '"%s %s"' % (short, job.size.replace("-", ">"))


def write_plot_data(out, jobs):
    """Two blocks (hot, cold); columns: label, export, opencv, libyuv, swscale, floor (Mpx/s)."""
    for index, temperature in enumerate(TEMPERATURES):
        if index:
            out.write("\n\n")
        out.write("# %s: job export opencv libyuv swscale floor (output Mpx/s, ? = not measured)\n"
                  % temperature)
        for job in jobs:
            values = []
            for impl in ("export",) + PEERS:
                mpx = megapixels_per_second(job, temperature, impl)
                values.append("?" if mpx is None else "%.3f" % mpx)
            floor = job.floor(temperature)
            pixels = next((r.out_pixels for r in job.rows[temperature].values() if r.out_pixels),
                          None)
            values.append("?" if (floor is None or not pixels) else "%.3f" % (pixels / floor))
            out.write("%s %s\n" % (plot_label(job), " ".join(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--json", required=True, action="append",
                        help="Google Benchmark JSON output of one run (once per run), with the "
                        "export timers' outputs of that run after it, comma-separated")
    parser.add_argument("--markdown", required=True, help="page to write")
    parser.add_argument("--plot-data", required=True, help="gnuplot data file to write")
    parser.add_argument("--cpu", help="core the run was pinned to")
    parser.add_argument("--min-time", default="?", help="--benchmark_min_time of the run")
    parser.add_argument("--tiers", required=True, help="the build's tier list (tiers.txt)")
    args = parser.parse_args()
    set_tiers(args.tiers)

    runs = []
    for paths in args.json:
        # One run: the benchmark's output, then the export timers' (their
        # rows join the run's; the context is the benchmark's).
        run = None
        for path in paths.split(","):
            with open(path) as f:
                results = json.load(f)
            if run is None:
                run = results
            else:
                run["benchmarks"] = run["benchmarks"] + results["benchmarks"]
        runs.append(run)
    jobs = load_jobs(runs)
    if not jobs:
        sys.exit("report.py: no benchmark rows in " + ", ".join(args.json))
    with open(args.markdown, "w") as out:
        write_markdown(out, runs, jobs, args)
    with open(args.plot_data, "w") as out:
        write_plot_data(out, jobs)


if __name__ == "__main__":
    main()
