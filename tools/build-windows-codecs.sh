#!/usr/bin/env bash
# Cross-builds the PNG and JPEG libraries zelkimg.exe links statically:
# zlib, libpng and libjpeg-turbo, from Debian's sources of the versions the
# Linux build links (the installed -dev packages), so both tools read and
# write the same bytes. Static libraries only; no SIMD, tests, programs or
# documentation.
#   tools/build-windows-codecs.sh TOOLCHAIN_FILE PREFIX
# leaves in PREFIX: include/, lib/libz.a, lib/libpng16.a, lib/libjpeg.a,
# licenses/ (each library's licence texts) and versions.txt. A second run
# with the same script, toolchain and package versions does nothing.
# Needs deb-src lines for apt (tools/install-deps.sh test adds them).
#   ZELK_JOBS   parallel compile jobs (default: nproc)
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TOOLCHAIN_FILE PREFIX" >&2
  exit 2
fi
toolchain="$(realpath "$1")"
prefix="$(realpath -m "$2")"
jobs="${ZELK_JOBS:-$(nproc)}"

# Source package and version of each library, as the Linux build has it.
packages=(zlib1g-dev libpng-dev libjpeg62-turbo-dev)
versions=""
for package in "${packages[@]}"; do
  line="$(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$package" 2>/dev/null | head -1)" ||
    line=""
  if [ -z "$line" ]; then
    echo "build-windows-codecs: $package is not installed (tools/install-deps.sh test)" >&2
    exit 1
  fi
  versions+="$line"$'\n'
done

key="$(
  sha256sum "$0" "$toolchain" | cut -d' ' -f1
  printf '%s' "$versions"
)"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$key" ]; then
  exit 0
fi

rm -rf "$prefix"
work="$prefix/work"
mkdir -p "$work/sources" "$prefix/include" "$prefix/lib" "$prefix/licenses"

# As root, apt fetches without its sandbox user, who could not write here.
apt_options=()
[ "$(id -u)" -ne 0 ] || apt_options=(-o APT::Sandbox::User=root)
# The installed version where the source lists still have it, else the
# newest they list (a security update may be installed whose sources are
# not reachable); versions.txt says which.
while read -r source version; do
  [ -n "$source" ] || continue
  if ! (cd "$work/sources" &&
      apt-get "${apt_options[@]}" source -qq "$source=$version" >/dev/null 2>&1); then
    echo "build-windows-codecs: no sources of $source $version; taking the newest listed" >&2
    (cd "$work/sources" && apt-get "${apt_options[@]}" source -qq "$source" >/dev/null) || {
      echo "build-windows-codecs: apt-get source $source failed: are deb-src lines" \
        "configured (tools/install-deps.sh test)?" >&2
      exit 1
    }
  fi
done <<<"$versions"
(cd "$work/sources" && ls ./*.dsc | sed 's|^\./||; s|\.dsc$||') >"$prefix/versions.txt"
source_dir() { find "$work/sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1; }
zlib_dir="$(source_dir zlib)"
png_dir="$(source_dir libpng1.6)"
jpeg_dir="$(source_dir libjpeg-turbo)"

configure() {
  local name="$1" source="$2"
  shift 2
  cmake -S "$source" -B "$work/build-$name" -G Ninja -Wno-dev -Wno-deprecated \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "$@" >/dev/null
}

# zlib: its static library only (the default build makes a DLL too).
configure zlib "$zlib_dir"
cmake --build "$work/build-zlib" -j "$jobs" --target zlibstatic >/dev/null
cp "$work/build-zlib/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_dir/zlib.h" "$work/build-zlib/zconf.h" "$prefix/include/"

configure png "$png_dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="$prefix/include"
cmake --build "$work/build-png" -j "$jobs" --target png_static >/dev/null
cp "$work/build-png/libpng16.a" "$prefix/lib/"
cp "$png_dir/png.h" "$png_dir/pngconf.h" "$work/build-png/pnglibconf.h" "$prefix/include/"

# The libjpeg 6b interface, as Debian's libjpeg62-turbo has it.
configure jpeg "$jpeg_dir" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
  -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF
cmake --build "$work/build-jpeg" -j "$jobs" --target jpeg-static >/dev/null
cp "$work/build-jpeg/libjpeg.a" "$prefix/lib/"
cp "$jpeg_dir/jpeglib.h" "$jpeg_dir/jmorecfg.h" "$jpeg_dir/jerror.h" "$work/build-jpeg/jconfig.h" \
  "$prefix/include/"

cp "$zlib_dir/LICENSE" "$prefix/licenses/zlib.txt"
cp "$png_dir/LICENSE" "$prefix/licenses/libpng.txt"
cp "$jpeg_dir/LICENSE.md" "$prefix/licenses/libjpeg-turbo.md"
cp "$jpeg_dir/README.ijg" "$prefix/licenses/libjpeg-turbo-README.ijg.txt"

rm -rf "$work"
printf '%s' "$key" >"$prefix/stamp"
