#!/usr/bin/env bash
# The Debian packages installed as a user installs them, in a throw-away
# root: an overlay over / in a mount namespace of its own, so this machine
# (and every test running beside this one) never sees them.
#
# With apt-get install ./PACKAGE.deb (dependencies resolved by apt), then:
#   - examples/linux built with pkg-config (its Makefile) and with
#     find_package (its CMakeLists.txt) against the installed files only,
#     both hosts run from the loader's default path;
#   - zelkimg, found on PATH, writes the same bytes as the build tree's
#     zelkimg on the samples (amd64);
#   - with i386 packages and OTHER_PACKAGES (the folder of the amd64 ones,
#     where they have been made), both architectures install side by side;
# and apt-get purge leaves /usr, /etc and dpkg's file lists as they were.
#
# usage: deb_install_test.sh ARCH PACKAGES SOURCE_DIR BUILD_DIR VERSION [OTHER_PACKAGES]
#   ARCH      amd64 or i386          PACKAGES  this build's .deb files (folder)
#   BUILD_DIR this build's folder (zelkimg, scratch space)
# Needs root and unshare; exits 77 (skipped) without them.
set -euo pipefail

arch=$1 packages=$2 source_dir=$3 build_dir=$4 version=$5 other_packages=${6:-}
work=$build_dir/tests/packaging/deb-install

if [ -z "${ZELK_IN_THROWAWAY_ROOT:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "skipped: installing packages in a throw-away root needs root and unshare"
    exit 77
  fi
  rm -rf "$work"
  mkdir -p "$work/layers" "$work/expected"
  # The build tree's answers, made outside the root.
  if [ -x "$build_dir/tools/zelkimg" ]; then
    zelkimg=$build_dir/tools/zelkimg
    "$zelkimg" resize "$source_dir/samples/testpattern.png" "$work/expected/small.png" --size 160x --quiet
    "$zelkimg" resize "$source_dir/samples/testpattern.png" "$work/expected/big.png" --size x720 \
      --nearest --quiet
    "$zelkimg" convert "$source_dir/samples/clip.y4m" "$work/expected/clip.rgb" --quiet
  fi
  exec unshare --mount --propagation private -- \
    env ZELK_IN_THROWAWAY_ROOT=setup bash "$0" "$@"
fi

if [ "$ZELK_IN_THROWAWAY_ROOT" = setup ]; then
  # Writes land in a tmpfs that goes with this namespace.
  mount -t tmpfs zelk-throwaway "$work/layers"
  mkdir -p "$work/layers/upper" "$work/layers/scratch" "$work/layers/root"
  mount -t overlay zelk-throwaway -o \
    "lowerdir=/,upperdir=$work/layers/upper,workdir=$work/layers/scratch" "$work/layers/root"
  for dir in /dev /dev/pts /proc /sys; do
    mount --rbind "$dir" "$work/layers/root$dir"
  done
  exec chroot "$work/layers/root" env ZELK_IN_THROWAWAY_ROOT=inside bash "$0" "$@"
fi

# ---- inside the throw-away root
export DEBIAN_FRONTEND=noninteractive LC_ALL=C
scratch=/tmp/zelk-deb-install
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# What exists, as names: the machine before the install and after the purge.
snapshot() {
  find /usr /etc /var/lib/dpkg/info -xdev -path /etc/ld.so.cache -prune -o -print | sort
}
snapshot >"$scratch/before"

debs=("$packages"/*_"${version}"-*_"$arch".deb)
if [ -n "$other_packages" ]; then
  if compgen -G "$other_packages/*_${version}-*_amd64.deb" >/dev/null; then
    debs+=("$other_packages"/*_"${version}"-*_amd64.deb)
  else
    echo "note: no amd64 packages in $other_packages (tests of the linux-x64 build make them)," \
      "so the i386 ones install alone"
    other_packages=
  fi
fi
names=()
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "FAILED: no packages in $packages"; exit 1; }
  name=$(dpkg-deb --field "$deb" Package)
  deb_arch=$(dpkg-deb --field "$deb" Architecture)
  names+=("$name:$deb_arch")
done
echo "+ apt-get install ${debs[*]##*/}"
if ! apt-get install -y -q --no-install-recommends "${debs[@]}" >"$scratch/apt.log" 2>&1; then
  cat "$scratch/apt.log"
  if grep -q "trying to overwrite shared" "$scratch/apt.log"; then
    echo "FAILED: the amd64 and i386 packages hold different files at one path. Either" \
      "they were built from different sources (run the linux-x64 tests again), or a" \
      "file both architectures install depends on the build"
  fi
  echo "FAILED: apt-get install"
  exit 1
fi

case $arch in
  amd64) triplet=x86_64-linux-gnu compilers=(CC=gcc CXX=g++) cmake_args=() ;;
  i386) triplet=i386-linux-gnu compilers=("CC=gcc -m32" "CXX=g++ -m32")
    cmake_args=(-DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-linux-i386.cmake") ;;
esac
expected_c="ZelkImageUtils $version
nearest 4x3 -> 8x6: ok
YUV 4:2:0 4x2 -> BGR: ok"
expected_cpp="ZelkImageUtils $version
bilinear 64x48 bottom-up -> 32x24: ok"
check_hosts() {
  local label=$1 dir=$2 out
  out=$("$dir/c_host" 2>&1) && [ "$out" = "$expected_c" ] || fail "$label c_host: $out"
  out=$("$dir/cpp_host" 2>&1) && [ "$out" = "$expected_cpp" ] || fail "$label cpp_host: $out"
  if [ "$(readelf -d "$dir/c_host" | grep -c -E 'RPATH|RUNPATH')" -ne 0 ]; then
    fail "$label: the host records a library path; the installed library needs none"
  fi
  echo "$label: c_host and cpp_host ok"
}

# pkg-config, through the example's Makefile; the .pc of this architecture.
mkdir -p "$scratch/pkg-config"
PKG_CONFIG_LIBDIR=/usr/lib/$triplet/pkgconfig:/usr/share/pkgconfig \
  make -s -C "$scratch/pkg-config" -f "$source_dir/examples/linux/Makefile" \
  VPATH="$source_dir/examples/linux" "${compilers[@]}" >"$scratch/make.log" 2>&1 ||
  { cat "$scratch/make.log"; fail "pkg-config build"; }
check_hosts pkg-config "$scratch/pkg-config"

# find_package, from the default search path.
if cmake -S "$source_dir/examples/linux" -B "$scratch/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "${cmake_args[@]}" >"$scratch/cmake.log" 2>&1 &&
  cmake --build "$scratch/cmake" >>"$scratch/cmake.log" 2>&1; then
  found=$(sed -n 's/^ZelkImageUtils_DIR:PATH=//p' "$scratch/cmake/CMakeCache.txt")
  [ "$found" = "/usr/lib/$triplet/cmake/ZelkImageUtils" ] || fail "find_package found $found"
  check_hosts find_package "$scratch/cmake"
else
  cat "$scratch/cmake.log"
  fail "find_package build"
fi

# zelkimg from PATH, against the build tree's bytes.
if [ -d "$work/expected" ] && [ -f "$work/expected/small.png" ]; then
  [ "$(command -v zelkimg)" = /usr/bin/zelkimg ] || fail "zelkimg is not /usr/bin/zelkimg"
  zelkimg info | grep -q -E "^library file: +(/usr)?/lib/$triplet/libZelkImageUtils.so.1$" ||
    fail "zelkimg info: not the installed library: $(zelkimg info 2>&1 | head -3)"
  zelkimg resize "$source_dir/samples/testpattern.png" "$scratch/small.png" --size 160x --quiet
  zelkimg resize "$source_dir/samples/testpattern.png" "$scratch/big.png" --size x720 --nearest --quiet
  zelkimg convert "$source_dir/samples/clip.y4m" "$scratch/clip.rgb" --quiet
  for file in small.png big.png clip.rgb; do
    cmp -s "$work/expected/$file" "$scratch/$file" || fail "zelkimg $file differs from the build tree's"
  done
  man -w zelkimg >/dev/null 2>&1 || [ -f /usr/share/man/man1/zelkimg.1.gz ] ||
    fail "no manual page for zelkimg"
  echo "zelkimg from PATH: the build tree's bytes on the samples"
fi
if [ -n "$other_packages" ]; then
  dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' "${names[@]}" | grep -v 'ok installed' &&
    fail "not every package installed side by side"
  echo "amd64 and i386 packages installed side by side"
fi

echo "+ apt-get purge ${names[*]}"
apt-get purge -y -q "${names[@]}" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; fail "apt-get purge"; }
snapshot >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after" >"$scratch/diff"; then
  fail "the purge left the machine changed:"
  head -20 "$scratch/diff"
fi
if ldconfig -p | grep -q libZelkImageUtils; then
  fail "the loader's cache still lists the library"
fi
[ "$failures" -eq 0 ] && echo "installed, used and purged: the machine is as it was"
exit $((failures != 0))
