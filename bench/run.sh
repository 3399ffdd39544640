#!/usr/bin/env bash
# make bench: install what is missing, build the benchmark in release mode
# in build/bench, run it on one pinned core, and regenerate
# docs/benchmarks.md and docs/benchmarks.png; then the tool beside ffmpeg
# and the Python package beside cv2 and Pillow; and docs/tool-comparison.md,
# the tool beside other tools on everyday jobs.
#
# Knobs (environment): ZELK_BENCH_CPU (core to pin to; default the highest
# core this shell may use), ZELK_BENCH_MIN_TIME (seconds per repetition,
# default 0.05), ZELK_BENCH_REPETITIONS (default 5), ZELK_BENCH_FILTER (Google
# Benchmark regex; a filtered run still rewrites the page), ZELK_BENCH_JOBS
# (parallel compile jobs, default at most 4), ZELK_BENCH_PYTHON (interpreter
# of bench/python_peers.py, default /usr/bin/python3), ZELK_TOOL_RUNS (runs
# per tool job, default 3 for the comparison), ZELK_TOOL_BEFORE (another
# zelkimg to compare with).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="build/bench"
bash tools/install-deps.sh bench

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
jobs="${ZELK_BENCH_JOBS:-$(nproc)}"
((jobs > 4)) && [[ -z "${ZELK_BENCH_JOBS:-}" ]] && jobs=4
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DZELK_BUILD_BENCH=ON -DZELK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zelk_bench zelkimg -j "$jobs"

cpu="${ZELK_BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}"
min_time="${ZELK_BENCH_MIN_TIME:-0.05}"
repetitions="${ZELK_BENCH_REPETITIONS:-5}"
filter=()
[[ -n "${ZELK_BENCH_FILTER:-}" ]] && filter=(--benchmark_filter="$ZELK_BENCH_FILTER")

echo "bench: running on core $cpu (min time ${min_time}s, $repetitions repetitions)"
taskset -c "$cpu" "$build/bench/zelk_bench" \
  --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_out="$build/results.json" --benchmark_out_format=json "${filter[@]}"

mkdir -p docs
python3 bench/report.py --json "$build/results.json" --markdown docs/benchmarks.md \
  --plot-data "$build/plot.dat" \
  --cpu "$cpu" --min-time "$min_time" --tiers "$build/tiers.txt"
gnuplot -e "datafile='$build/plot.dat'; outfile='docs/benchmarks.png'" bench/plot.gp
# The command-line tool on whole clips beside ffmpeg, on several cores.
bash bench/tool_frames.sh "$build" >>docs/benchmarks.md
# The Python package (python/, on this build's library) beside cv2 and
# Pillow, from Debian's interpreter, which has their packages.
"${ZELK_BENCH_PYTHON:-/usr/bin/python3}" bench/python_peers.py --library "$build/libZelkImageUtils.so" \
  --cpu "$cpu" --min-time "$min_time" --repetitions "$repetitions" >>docs/benchmarks.md
# The tool beside ffmpeg, ImageMagick and vips on everyday jobs; with
# ZELK_TOOL_BEFORE=path/to/zelkimg, rows for that build too.
before=()
[[ -n "${ZELK_TOOL_BEFORE:-}" ]] && before=(--before "$ZELK_TOOL_BEFORE")
python3 bench/tool_comparison.py --zelkimg "$build/tools/zelkimg" --out docs/tool-comparison.md \
  --runs "${ZELK_TOOL_RUNS:-3}" "${before[@]}"
echo "bench: wrote docs/benchmarks.md, docs/benchmarks.png and docs/tool-comparison.md"
