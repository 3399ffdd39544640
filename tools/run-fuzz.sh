#!/usr/bin/env bash
# Runs every fuzz target of the AddressSanitizer build for FUZZ_SECONDS
# each (default 600), in parallel over FUZZ_JOBS processes (default 2),
# from the committed seeds plus what earlier runs found
# (build/linux-x64-asan/tests/fuzz/corpus/<target>), and prints each
# target's execution count. Crashing inputs land next to the targets; so
# do inputs past the target's memory limit (<target>.rss_limit_mb, set in
# tests/fuzz/CMakeLists.txt).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-600}"
jobs="${FUZZ_JOBS:-2}"
cmake --preset linux-x64-asan >/dev/null || exit 1
cmake --build --preset linux-x64-asan -j "${ZELK_JOBS:-$(nproc)}" --target zelk_fuzz_targets || exit 1
dir=build/linux-x64-asan/tests/fuzz
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  mkdir -p "$dir/corpus/$name"
  rss_limit=$(cat "$target.rss_limit_mb" 2>/dev/null || echo 2560)
  echo "+ $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -timeout=10 \
    -rss_limit_mb="$rss_limit" -print_final_stats=1 -artifact_prefix="$dir/$name-" \
    "$dir/corpus/$name" "fuzz/corpus/$name" >"build/logs/$name.log" 2>&1 || status=1
  runs=$(grep -ho 'stat::number_of_executed_units: [0-9]*' "build/logs/$name.log" fuzz-*.log 2>/dev/null |
         awk '{s += $2} END {print s + 0}')
  echo "  $name: $runs executions, $( [ $status -eq 0 ] && echo clean || echo 'FAILED (see build/logs)')"
done
rm -f fuzz-*.log
exit "$status"
