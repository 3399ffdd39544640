#!/usr/bin/env bash
# Runs zelkimg on the bundled samples: the test pattern resized down and up
# in both modes, the clip converted to PNG frames and one frame to raw BGR,
# then the library's own timings. Prints what it wrote and how fast.
#
# usage: bash tools/demo.sh BUILD_DIR     (make demo: BUILD_DIR=build/linux-x64)
set -u

build=${1:?usage: bash tools/demo.sh BUILD_DIR}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zelkimg=$build/tools/zelkimg
samples=$repo/samples
out=$build/demo

if [ ! -x "$zelkimg" ]; then
    echo "demo: $zelkimg is missing: build first (zelkimg needs libpng's development files)" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out/frames"
failures=0

# step LABEL OUTPUT_PIXELS ARGS...: runs zelkimg, prints the wall time
# (process start and file I/O included) and output megapixels a second.
step() {
    local label=$1 pixels=$2
    shift 2
    local start end
    start=$(date +%s%N)
    if "$zelkimg" "$@" 2>"$out/.stderr"; then
        end=$(date +%s%N)
        awk -v l="$label" -v p="$pixels" -v ns=$((end - start)) \
            'BEGIN { printf "  %-40s %8.1f ms %8.1f Mpx/s\n", l, ns / 1e6, p * 1e3 / ns }'
    else
        printf "  %-40s FAILED: %s\n" "$label" "$(head -n 1 "$out/.stderr")"
        failures=$((failures + 1))
    fi
    rm -f "$out/.stderr"
}

"$zelkimg" info || failures=$((failures + 1))
echo

pattern=$samples/testpattern.png
clip=$samples/clip.y4m
clip_size=$(head -c 200 "$clip" | head -n 1 | sed -E 's/.* W([0-9]+) H([0-9]+).*/\1 \2/')
read -r clip_w clip_h <<<"$clip_size"
clip_frames=$(( ($(stat -c %s "$clip") - $(head -n 1 "$clip" | wc -c)) / (clip_w * clip_h * 3 / 2 + 6) ))

echo "zelkimg on the samples (wall time with process start and file I/O; output in $out):"
step "resize 320x240 -> 160x120 linear" $((160 * 120)) \
    resize "$pattern" "$out/pattern_160x120_linear.png" --size 160x
step "resize 320x240 -> 160x120 nearest" $((160 * 120)) \
    resize "$pattern" "$out/pattern_160x120_nearest.png" --size 160x --nearest
step "resize 320x240 -> 960x720 linear" $((960 * 720)) \
    resize "$pattern" "$out/pattern_960x720_linear.png" --size x720
step "resize 320x240 -> 960x720 nearest" $((960 * 720)) \
    resize "$pattern" "$out/pattern_960x720_nearest.png" --size 960x720 --nearest
step "convert ${clip_frames} frames ${clip_w}x${clip_h} -> PNG" $((clip_frames * clip_w * clip_h)) \
    convert "$clip" "$out/frames/clip.png"
step "convert frame 12 -> raw BGR" $((clip_w * clip_h)) \
    convert "$clip" "$out/frame.bgr" --frames 12

echo
echo "wrote:"
(cd "$out" && find . -type f ! -path './frames/*' -printf '  %P  %s bytes\n' | sort)
echo "  frames/  $(find "$out/frames" -type f | wc -l) PNG files, $(du -sh "$out/frames" | cut -f1)"
echo
echo "the library alone, on synthetic 1920x1080 data:"
"$zelkimg" bench --size 1920x1080 || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
    echo
    echo "demo: $failures step(s) failed" >&2
    exit 1
fi
