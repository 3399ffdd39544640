#!/usr/bin/env bash
# zelkimg convert against ffmpeg on one clip of 50 limited-range 1080p
# frames (y4m, as ffmpeg writes it): to PNG frames with 4 threads each, and
# to one raw BGR stream. Prints a markdown section on stdout.
#   bench/tool_frames.sh BUILD    BUILD holds tools/zelkimg (default build/bench)
# Knobs: ZELK_TOOL_RUNS (runs per case, the median is shown; default 5),
# ZELK_TOOL_DIR (scratch folder; default a tmpfs folder when there is one,
# so that the disk does not decide the race).
set -euo pipefail

build="${1:-build/bench}"
zelkimg="$build/tools/zelkimg"
runs="${ZELK_TOOL_RUNS:-5}"
base="${ZELK_TOOL_DIR:-}"
if [[ -z "$base" ]]; then
  base="$build"
  [[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
fi
work="$(mktemp -d "$base/zelk-tool-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 50 \
  -pix_fmt yuv420p -color_range tv -f yuv4mpegpipe -y "$work/clip.y4m"

# Median wall time in seconds of a command run $runs times, each into an
# emptied output folder.
median() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'
}

clip="$work/clip.y4m"
zelk_png=$(median "$zelkimg" convert "$clip" "$work/out/f_%04d.png" --threads 4 -q)
ff_png=$(median ffmpeg -v error -nostdin -threads 4 -i "$clip" -threads 4 -y "$work/out/f_%04d.png")
zelk_bgr=$(median "$zelkimg" convert "$clip" "$work/out/all.bgr" --threads 4 -q)
ff_bgr=$(median ffmpeg -v error -nostdin -threads 4 -i "$clip" -f rawvideo -pix_fmt bgr24 -y \
  "$work/out/all.bgr")
rm -rf "$work/out" && mkdir "$work/out"
"$zelkimg" convert "$clip" "$work/out/f_%04d.png" --threads 4 -q
zelk_kb=$(du -sk "$work/out" | cut -f1)
rm -rf "$work/out" && mkdir "$work/out"
ffmpeg -v error -nostdin -threads 4 -i "$clip" -threads 4 -y "$work/out/f_%04d.png"
ff_kb=$(du -sk "$work/out" | cut -f1)

cat <<MD

## The zelkimg tool beside ffmpeg

50 frames of 1920x1080 \`testsrc2\`, limited range, as a y4m file written by
ffmpeg (tagged \`XCOLORRANGE=LIMITED\`, so zelkimg spreads the range first,
as ffmpeg does); $(nproc) cores; scratch folder on $(df -T "$work" | awk 'NR==2 {print $2}');
median of $runs runs, wall time. $("$zelkimg" --version); $(ffmpeg -version | head -1 | cut -d' ' -f1-3).

| Job | zelkimg | ffmpeg |
|---|---|---|
| PNG frames, \`--threads 4\` / \`-threads 4\` | ${zelk_png} s (${zelk_kb} kB) | ${ff_png} s (${ff_kb} kB) |
| one raw BGR stream | ${zelk_bgr} s | ${ff_bgr} s |

Commands: \`zelkimg convert clip.y4m out/f_%04d.png --threads 4\` against
\`ffmpeg -threads 4 -i clip.y4m -threads 4 out/f_%04d.png\`, and
\`zelkimg convert clip.y4m out/all.bgr --threads 4\` against
\`ffmpeg -threads 4 -i clip.y4m -f rawvideo -pix_fmt bgr24 out/all.bgr\`
(bench/tool_frames.sh; \`ZELK_TOOL_RUNS\`, \`ZELK_TOOL_DIR\`). zelkimg writes
PNG at its default, zlib level 6 with each row's filter chosen adaptively
(ffmpeg: its default, no filter); its files are synced before they are
renamed into place, which a disk (not tmpfs) makes slower.
MD
