#!/usr/bin/env bash
# Configures, builds and tests the four builds (presets linux-x64,
# linux-i386, windows-x86, windows-x64), the coverage build
# (linux-x64-coverage: gcc execution counters, and a gate that fails when a
# function or template instance of src/ never ran) and the two clang
# sanitizer builds (linux-x64-asan: AddressSanitizer,
# UndefinedBehaviorSanitizer and the fuzz targets; linux-x64-tsan:
# ThreadSanitizer over the concurrency tests), carries on past a failing
# one, and ends with a summary. Exit status 0 only when every step of every
# build passed. The Windows builds' msvc_host test compares with the
# linux-x64 build, so that one comes first. The Wine tests set their own
# environment (tests/platform_checks.cmake).
#   ZELK_JOBS      parallel jobs for building and testing (default: nproc)
#   ZELK_PRESETS   the presets to run (default: all seven)
set -uo pipefail

cd "$(dirname "$0")/.."
jobs="${ZELK_JOBS:-$(nproc)}"
read -r -a presets <<<"${ZELK_PRESETS:-linux-x64 linux-i386 windows-x86 windows-x64 linux-x64-coverage linux-x64-asan linux-x64-tsan}"
mkdir -p build/logs

# Sanitizer reports end the program with a failure; leaks are reported too.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

total_passed=0
total_failed=0
summary=()
started=$(date +%s)

# Runs one step with its output both shown and kept in build/logs.
step() {
  local log="$1"
  shift
  echo "+ $*"
  "$@" 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}

for preset in "${presets[@]}"; do
  preset_started=$(date +%s)
  echo
  echo "======== $preset"
  result=""
  if ! step "build/logs/$preset-configure.log" cmake --preset "$preset"; then
    result="configure FAILED (build/logs/$preset-configure.log)"
  elif ! step "build/logs/$preset-build.log" cmake --build --preset "$preset" -j "$jobs"; then
    result="build FAILED (build/logs/$preset-build.log)"
  fi
  if [ -n "$result" ]; then
    total_failed=$((total_failed + 1))
  else
    step "build/logs/$preset-test.log" ctest --preset "$preset" -j "$jobs"
    status=$?
    counts=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "build/logs/$preset-test.log" | tail -1)
    if [ -n "$counts" ]; then
      failed=$(echo "$counts" | awk '{print $1}')
      ran=$(echo "$counts" | awk '{print $NF}')
      total_passed=$((total_passed + ran - failed))
      total_failed=$((total_failed + failed))
      result="$((ran - failed))/$ran tests passed"
    else
      ran=0
      failed=0
      result="no tests ran"
    fi
    if [ "$status" -ne 0 ] || [ "$ran" -eq 0 ]; then
      result="$result, ctest FAILED (build/logs/$preset-test.log)"
      [ "$failed" -eq 0 ] && total_failed=$((total_failed + 1))
    fi
  fi
  summary+=("$(printf '%-18s %-60s %5ss' "$preset" "$result" $(($(date +%s) - preset_started)))")
done

echo
echo "======== summary ($(($(date +%s) - started)) s, $jobs jobs)"
printf '%s\n' "${summary[@]}"
echo "tests: $total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
