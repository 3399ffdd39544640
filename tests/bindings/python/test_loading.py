"""The package as the wheel installed it: where it and its library come
from, its version against the library's and the project's, its typing
marker, and the ZELK_LIBRARY override (a missing or broken library is an
ImportError that names it)."""
import importlib.metadata
import os
import re
import shutil
import subprocess
import sys
import typing

import numpy as np

import zelkimageutils as zelk


def test_imported_from_the_installed_wheel_with_its_own_library():
    package = os.path.dirname(os.path.realpath(zelk.__file__))
    assert package.startswith(os.path.realpath(sys.prefix) + os.sep)
    assert os.path.dirname(os.path.realpath(zelk.LIBRARY_PATH)) == package
    assert os.path.basename(zelk.LIBRARY_PATH) == "libZelkImageUtils.so"


def test_the_wheel_is_tagged_and_carries_the_library_and_typing_marker():
    distribution = importlib.metadata.distribution("zelkimageutils")
    tags = [line for line in distribution.read_text("WHEEL").splitlines() if line.startswith("Tag:")]
    assert tags == ["Tag: py3-none-linux_x86_64"]
    files = {str(f) for f in distribution.files}
    assert {"zelkimageutils/libZelkImageUtils.so", "zelkimageutils/py.typed"} <= files


def test_versions_agree_with_the_library_and_the_project():
    with open(os.path.join(os.environ["ZELK_SOURCE_DIR"], "CMakeLists.txt")) as cmake:
        project = re.search(r"project\(ZelkImageUtils VERSION ([0-9.]+)", cmake.read()).group(1)
    assert zelk.version() == importlib.metadata.version("zelkimageutils") == project


def test_annotations_resolve():
    for function in (zelk.resize, zelk.i420_to_bgr, zelk.i420_to_rgb, zelk.version):
        hints = typing.get_type_hints(function)
        assert "return" in hints


def run_with_library(library, code):
    env = dict(os.environ, ZELK_LIBRARY=library)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          timeout=60)


def test_zelk_library_names_the_library_to_load(tmp_path):
    other = str(tmp_path / "elsewhere.so")
    shutil.copy(zelk.LIBRARY_PATH, other)
    done = run_with_library(other, "import zelkimageutils as z, numpy as np\n"
                                   "print(z.LIBRARY_PATH, z.version(),"
                                   " z.resize(np.zeros((4, 4, 3), np.uint8), (2, 2)).shape)")
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [other, zelk.version(), "(2,", "2,", "3)"]


def test_a_library_that_does_not_load_is_an_import_error_naming_it(tmp_path):
    not_a_library = tmp_path / "text.so"
    not_a_library.write_text("not a library")
    for library in (str(tmp_path / "missing.so"), str(not_a_library)):
        done = run_with_library(library, "import zelkimageutils")
        assert done.returncode == 1
        assert "ImportError: zelkimageutils: cannot load %s" % library in done.stderr
        assert "Segmentation" not in done.stderr


def test_a_pillow_image_is_taken_as_its_array():
    from PIL import Image

    picture = np.arange(4 * 6 * 3, dtype=np.uint8).reshape(4, 6, 3)
    assert np.array_equal(zelk.resize(Image.fromarray(picture), (6, 4)), picture)


def library_header(kind):
    """The first bytes of a library of each kind build_wheel.py tells apart."""
    if kind.startswith("elf"):
        head = bytearray(64)
        head[:4] = b"\x7fELF"
        head[4] = 2 if kind == "elf64" else 1
        head[18:20] = (62 if kind == "elf64" else 3).to_bytes(2, "little")
        return bytes(head)
    head = bytearray(0x100)
    head[:2] = b"MZ"
    head[0x3C:0x40] = (0x80).to_bytes(4, "little")
    head[0x80:0x84] = b"PE\0\0"
    head[0x84:0x86] = (0x8664 if kind == "pe64" else 0x14C).to_bytes(2, "little")
    return bytes(head)


def test_build_wheel_tags_each_platform_by_its_library(tmp_path):
    import zipfile

    build_wheel = os.path.join(os.environ["ZELK_SOURCE_DIR"], "python", "build_wheel.py")
    version = importlib.metadata.version("zelkimageutils")
    for kind, tag, name in [("elf32", "linux_i686", "libZelkImageUtils.so"),
                            ("pe32", "win32", "ZelkImageUtils.dll"),
                            ("pe64", "win_amd64", "ZelkImageUtils.dll")]:
        library = tmp_path / ("library." + kind)
        library.write_bytes(library_header(kind))
        done = subprocess.run([sys.executable, build_wheel, str(library), str(tmp_path / "out")],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        wheel = done.stdout.strip()
        assert os.path.basename(wheel) == "zelkimageutils-%s-py3-none-%s.whl" % (version, tag)
        with zipfile.ZipFile(wheel) as archive:
            assert archive.read("zelkimageutils/" + name) == library.read_bytes()
    not_a_library = tmp_path / "notes.txt"
    not_a_library.write_text("text")
    done = subprocess.run([sys.executable, build_wheel, str(not_a_library), str(tmp_path / "out")],
                          capture_output=True, text=True)
    assert done.returncode != 0 and "not an x86 ELF or PE library" in done.stderr
