#!/usr/bin/env bash
# Installs what building and checking ZelkImageUtils needs on Debian 12.
#   tools/install-deps.sh test    four builds, Wine and qemu checks, the clang
#                                 sanitizer and fuzz builds, valgrind (default)
#   tools/install-deps.sh demo    the x86-64 build and its demonstration
#   tools/install-deps.sh docs    the x86-64 build and the API reference
#   tools/install-deps.sh bench   the benchmarks against other libraries
#   tools/install-deps.sh python  the x86-64 build and the Python wheel
# Idempotent: installs only what is missing and asks apt for nothing when
# everything is there already.
set -euo pipefail

kind="${1:-test}"

common=(make cmake ninja-build g++ libpng-dev libjpeg62-turbo-dev pkg-config libgtest-dev)
case "$kind" in
  test)
    # clang-tools-14 (clang-cl), lld-14 (lld-link) and llvm-14 (llvm-dlltool,
    # llvm-readobj) build and check the MSVC-ABI host and import libraries;
    # libjpeg-turbo-progs (cjpeg, djpeg, jpegtran) makes and checks the
    # progressive, arithmetic-coded and damaged JPEG files of the tool's tests.
    # The packages (make package, and their tests): doxygen writes the API
    # reference, dpkg-dev's dpkg-shlibdeps computes the Debian packages'
    # dependencies (for the i386 library from libc6:i386), lintian checks
    # them; dpkg-dev also unpacks the Debian sources of the codecs
    # zelkimg.exe links (tools/build-windows-codecs.sh).
    packages=("${common[@]}" gcc-multilib g++-multilib g++-mingw-w64-i686
              g++-mingw-w64-x86-64 wine wine32 wine64 qemu-user binutils python3 python3-numpy
              ffmpeg libjpeg-turbo-progs clang-14 libclang-rt-14-dev valgrind clang-tools-14 lld-14 llvm-14
              doxygen dpkg-dev lintian libc6:i386
              python3-setuptools python3-wheel python3-pip python3-venv python3-pytest python3-dask
              python3-distributed python3-pil mono-mcs mono-runtime)
    ;;
  docs)
    packages=("${common[@]}" doxygen)
    ;;
  demo)
    packages=("${common[@]}")
    ;;
  bench)
    # imagemagick and libvips-tools: the tools zelkimg is compared with
    # (bench/tool_comparison.py, which needs python3-numpy). The 32-bit
    # builds are timed too: the DLL under Wine, the i386 library.
    packages=("${common[@]}" libbenchmark-dev libopencv-dev libyuv-dev libswscale-dev gnuplot-nox
              python3 util-linux ffmpeg python3-numpy python3-opencv python3-pil imagemagick
              libvips-tools gcc-multilib g++-multilib g++-mingw-w64-i686 wine wine32)
    ;;
  python)
    packages=("${common[@]}" python3 python3-setuptools python3-wheel python3-pip)
    ;;
  *)
    echo "usage: $0 [test|demo|docs|bench|python]" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi

need_update=0
# wine32 is the i386 half of Wine; the 32-bit DLL runs on it.
if [ "$kind" != demo ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
  need_update=1
fi

# zelkimg.exe is linked with libpng, zlib and libjpeg-turbo cross-built from
# Debian's sources of the versions installed here; apt-get source needs
# source lists.
source_list=/etc/apt/sources.list.d/debian-sources.sources
if [ "$kind" = test ] && ! grep -Eqs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
  "${as_root[@]}" tee "$source_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=1
fi

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

if [ "${#missing[@]}" -eq 0 ] && [ "$need_update" -eq 0 ]; then
  echo "install-deps ($kind): everything is installed"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps ($kind): installing ${missing[*]:-nothing (new architecture)}"
"${as_root[@]}" apt-get update -q
if [ "${#missing[@]}" -gt 0 ]; then
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -f /usr/src/googletest/googletest/CMakeLists.txt ]; then
  echo "install-deps: libgtest-dev did not provide /usr/src/googletest" >&2
  exit 1
fi
