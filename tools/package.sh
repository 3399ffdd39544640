#!/usr/bin/env bash
# Writes the release files into build/packages (make package):
#   - the Debian packages of the linux-x64 build (libzelkimageutils1,
#     libzelkimageutils-dev, zelkimg) and of the linux-i386 build (the
#     library and its development package);
#   - ZelkImageUtils-<version>-win32.zip and -win64.zip from the Windows builds;
#   - ZelkImageUtils-<version>.tar.gz, the source tree of HEAD (git archive),
#     where this is a git checkout.
# Each preset is configured and built first, as tools/run-tests.sh does.
#   ZELK_JOBS   parallel build jobs (default: nproc)
#
#   bash tools/package.sh source DIR   writes only the source archive, into DIR
set -euo pipefail

cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(ZelkImageUtils VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

source_archive() {
  local dir=$1 name=ZelkImageUtils-$version
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "package: no git checkout here, so no source archive" >&2
    return 0
  fi
  mkdir -p "$dir"
  git archive --format=tar.gz --prefix="$name/" -o "$dir/$name.tar.gz" HEAD
  echo "$dir/$name.tar.gz"
}

if [ "${1:-}" = source ]; then
  source_archive "${2:?usage: tools/package.sh source DIR}"
  exit 0
fi

out=build/packages
jobs="${ZELK_JOBS:-$(nproc)}"
mkdir -p "$out"
for preset in linux-x64 linux-i386 windows-x86 windows-x64; do
  echo "======== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  (cd "build/$preset" && cpack -B "$PWD/../packages")
done
rm -rf "$out/_CPack_Packages"
source_archive "$out"
echo
echo "======== build/packages"
ls -l "$out"
