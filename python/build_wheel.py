#!/usr/bin/env python3
"""Builds zelkimageutils-VERSION-py3-none-PLATFORM.whl around one built
shared library, offline: the package sources and the library are staged in
a scratch folder and handed to `pip wheel --no-build-isolation`, so the
setuptools and wheel of the running interpreter (Debian's
python3-setuptools and python3-wheel) do the work.

    build_wheel.py LIBRARY OUT_DIR

LIBRARY is libZelkImageUtils.so (Linux x86-64 or i386) or ZelkImageUtils.dll
(32- or 64-bit Windows); its header names the platform tag. VERSION is the
project's, from the top-level CMakeLists.txt. Prints the wheel's path.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "zelkimageutils"


def project_version() -> str:
    with open(os.path.join(HERE, "..", "CMakeLists.txt")) as cmake:
        found = re.search(r"project\(ZelkImageUtils\s+VERSION\s+([0-9.]+)", cmake.read())
    if not found:
        raise SystemExit("build_wheel: no project version in CMakeLists.txt")
    return found.group(1)


def platform_of(library: str):
    """(platform tag, file name in the package) from the library's header."""
    with open(library, "rb") as f:
        head = f.read(4096)
    if head[:4] == b"\x7fELF":
        machine = struct.unpack_from("<H", head, 18)[0]
        tags = {(2, 62): "linux_x86_64", (1, 3): "linux_i686"}
        tag = tags.get((head[4], machine))
        name = "libZelkImageUtils.so"
    elif head[:2] == b"MZ":
        pe = struct.unpack_from("<I", head, 0x3C)[0]
        machine = struct.unpack_from("<H", head, pe + 4)[0] if head[pe:pe + 4] == b"PE\0\0" else 0
        tag = {0x14C: "win32", 0x8664: "win_amd64"}.get(machine)
        name = "ZelkImageUtils.dll"
    else:
        tag = None
    if tag is None:
        raise SystemExit("build_wheel: %s is not an x86 ELF or PE library" % library)
    return tag, name


def stage(folder: str, library: str, name: str) -> None:
    for file in ("pyproject.toml", "setup.py"):
        shutil.copy(os.path.join(HERE, file), folder)
    shutil.copytree(os.path.join(HERE, PACKAGE), os.path.join(folder, PACKAGE),
                    ignore=shutil.ignore_patterns("__pycache__", "*.pyc", "*.so", "*.dll"))
    shutil.copy(library, os.path.join(folder, PACKAGE, name))


def main(argv) -> int:
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    library, out_dir = argv[1], os.path.abspath(argv[2])
    tag, name = platform_of(library)
    version = project_version()
    os.makedirs(out_dir, exist_ok=True)
    wheel = os.path.join(out_dir, "%s-%s-py3-none-%s.whl" % (PACKAGE, version, tag))
    if os.path.exists(wheel):
        os.remove(wheel)
    with tempfile.TemporaryDirectory(prefix="zelk-wheel-") as folder:
        stage(folder, library, name)
        env = dict(os.environ, ZELK_WHEEL_VERSION=version, ZELK_WHEEL_PLATFORM=tag,
                   PIP_DISABLE_PIP_VERSION_CHECK="1")
        subprocess.run([sys.executable, "-m", "pip", "wheel", "--quiet", "--no-build-isolation",
                        "--no-deps", "--no-index", "--wheel-dir", out_dir, folder],
                       check=True, env=env, cwd=folder)
    if not os.path.exists(wheel):
        raise SystemExit("build_wheel: pip did not write %s" % wheel)
    print(wheel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
