#!/usr/bin/env bash
# make bench: install what is missing, build the benchmark in release mode
# in build/bench, run it on one pinned core, and regenerate
# docs/benchmarks.md and docs/benchmarks.png; then the tool beside ffmpeg
# and the Python package beside cv2 and Pillow; and docs/tool-comparison.md,
# the tool beside other tools on everyday jobs.
#
# The measurement runs ZELK_BENCH_RUNS times (default 3), each run a process
# of its own with its own JSON output; the report judges every row by the
# median of its runs.
#
# Knobs (environment): ZELK_BENCH_CPU (core to pin to; default the highest
# core this shell may use), ZELK_BENCH_MIN_TIME (seconds per repetition,
# default 0.05), ZELK_BENCH_REPETITIONS (default 5), ZELK_BENCH_RUNS (default
# 3), ZELK_BENCH_FILTER (Google Benchmark regex; a filtered run still
# rewrites the page), ZELK_BENCH_JOBS (parallel compile jobs, default at
# most 4), ZELK_BENCH_PYTHON (interpreter of bench/python_peers.py and
# bench/tool_comparison.py, which need Debian's numpy; default
# /usr/bin/python3), ZELK_TOOL_RUNS (runs per tool job, default 3 for the
# comparison), ZELK_TOOL_BEFORE (another zelkimg to compare with).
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
cmake --build "$build" --target zelk_bench zelk_export_timer zelk_thread_scaling zelkimg -j "$jobs"
# The 32-bit builds' exports, timed by the export timer beside the x86-64
# library's: the DLL under Wine, the linux-i386 shared library.
declare -A toolchains=([windows-x86]=toolchain-i686-w64-mingw32.cmake
                       [linux-i386]=toolchain-linux-i386.cmake)
for target in windows-x86 linux-i386; do
  cmake -S . -B "build/bench-$target" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DZELK_BUILD_BENCH=ON -DZELK_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/${toolchains[$target]}" >/dev/null
  cmake --build "build/bench-$target" --target zelk_export_timer -j "$jobs"
done
export WINEPREFIX="$root/build/bench-windows-x86/wine-prefix" WINEDEBUG=-all DISPLAY= \
  WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
cpu="${ZELK_BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}"
# Wine's server started now and kept for the runs: the tests' prefix
# set-up, which keeps one server and the prefix's services running until
# `wineserver -k`. All of them on this shell's other cores: the services
# never sleep long (two device-driver threads poll, about 3% of a core
# each), and on the pinned core they preempt whichever timer runs there,
# about a thousand times a second.
others=$(python3 -c 'import os, sys
print(",".join(map(str, sorted(os.sched_getaffinity(0) - {int(sys.argv[1])}))))' "$cpu")
wineserver -k 2>/dev/null || true
${others:+taskset -c "$others"} cmake -DWINE=wine -P tests/windows/wine_boot.cmake
trap 'wineserver -k 2>/dev/null || true' EXIT

min_time="${ZELK_BENCH_MIN_TIME:-0.05}"
repetitions="${ZELK_BENCH_REPETITIONS:-5}"
filter=()
[[ -n "${ZELK_BENCH_FILTER:-}" ]] && filter=(--benchmark_filter="$ZELK_BENCH_FILTER")

# The export timer: a row name and the benchmark's pool size (from its
# run's context), timing and filter, one repetition per call.
time_exports() {
  local row="$1" out="$2"
  shift 2
  taskset -c "$cpu" "$@" --row "$row" --cold-bytes "$cold_bytes" --min-time "$min_time" \
    --repetitions 1 --out "$out" ${ZELK_BENCH_FILTER:+--filter "$ZELK_BENCH_FILTER"}
}

# The three builds' timers, one repetition each in turn, the order rotated
# every time, so that a change of load during the run weighs on all three
# alike; prints the files written, comma-separated.
time_builds() {
  local run="$1" files=() order=(linux-x64 linux-i386 windows-x86)
  for ((rep = 0; rep < repetitions; ++rep)); do
    for ((k = 0; k < 3; ++k)); do
      local target="${order[(rep + k) % 3]}" out="$build/timer-${order[(rep + k) % 3]}-$run-$rep.json"
      case "$target" in
        linux-x64) time_exports timer-linux-x64 "$out" "$build/bench/zelk_export_timer" ;;
        linux-i386)
          time_exports timer-linux-i386 "$out" build/bench-linux-i386/bench/zelk_export_timer ;;
        # Wine sees the root of the file system as drive Z:.
        windows-x86) time_exports timer-windows-x86 "Z:$root/$out" \
          wine build/bench-windows-x86/bench/zelk_export_timer.exe ;;
      esac
      files+=("$out")
    done
  done
  local IFS=,
  echo "${files[*]}"
}

runs="${ZELK_BENCH_RUNS:-3}"
jsons=()
for ((run = 1; run <= runs; ++run)); do
  echo "bench: run $run of $runs on core $cpu (min time ${min_time}s, $repetitions repetitions)"
  json="$build/results-$run.json"
  taskset -c "$cpu" "$build/bench/zelk_bench" \
    --benchmark_min_time="$min_time" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "${filter[@]}"
  cold_bytes=$(python3 -c 'import json, sys; c = json.load(open(sys.argv[1]))["context"]
print(int(c["zelk_cold_pool_factor"]) * int(c["zelk_llc_bytes"]))' "$json")
  timers=$(time_builds "$run")
  jsons+=(--json "$json,$timers")
done

mkdir -p docs
python3 bench/report.py "${jsons[@]}" --markdown docs/benchmarks.md \
  --plot-data "$build/plot.dat" \
  --cpu "$cpu" --min-time "$min_time" --tiers "$build/tiers.txt"
gnuplot -e "datafile='$build/plot.dat'; outfile='docs/benchmarks.png'" bench/plot.gp
# The command-line tool on whole clips beside ffmpeg, on several cores.
bash bench/tool_frames.sh "$build" >>docs/benchmarks.md
# The Python package (python/, on this build's library) beside cv2 and
# Pillow, from Debian's interpreter, which has their packages.
"${ZELK_BENCH_PYTHON:-/usr/bin/python3}" bench/python_peers.py --library "$build/libZelkImageUtils.so" \
  --c-threads "$build/bench/zelk_thread_scaling" \
  --cpu "$cpu" --min-time "$min_time" --repetitions "$repetitions" >>docs/benchmarks.md
# The tool beside ffmpeg, ImageMagick and vips on everyday jobs; with
# ZELK_TOOL_BEFORE=path/to/zelkimg, rows for that build too.
before=()
[[ -n "${ZELK_TOOL_BEFORE:-}" ]] && before=(--before "$ZELK_TOOL_BEFORE")
"${ZELK_BENCH_PYTHON:-/usr/bin/python3}" bench/tool_comparison.py --zelkimg "$build/tools/zelkimg" \
  --out docs/tool-comparison.md \
  --runs "${ZELK_TOOL_RUNS:-3}" "${before[@]}"
echo "bench: wrote docs/benchmarks.md, docs/benchmarks.png and docs/tool-comparison.md"
