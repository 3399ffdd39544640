"""Builds the wheel around one built shared library; run through
build_wheel.py, which stages this folder with the library and sets
ZELK_WHEEL_VERSION and ZELK_WHEEL_PLATFORM. The package is pure Python over
ctypes, so the wheel fits every Python 3 (py3-none) of one platform."""
import os

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel

try:
    VERSION = os.environ["ZELK_WHEEL_VERSION"]
    PLATFORM = os.environ["ZELK_WHEEL_PLATFORM"]
except KeyError as missing:
    raise SystemExit("setup.py: %s is not set; build the wheel with python/build_wheel.py"
                     % missing)


class LibraryDistribution(Distribution):
    """Installed with the platform's modules (platlib): it carries a library."""

    def has_ext_modules(self):
        return True


class PlatformWheel(bdist_wheel):
    """py3-none-PLATFORM: any Python 3, no extension module, one library."""

    def get_tag(self):
        return "py3", "none", PLATFORM


setup(
    version=VERSION,
    packages=["zelkimageutils"],
    package_data={"zelkimageutils": ["py.typed", "libZelkImageUtils.so", "ZelkImageUtils.dll"]},
    distclass=LibraryDistribution,
    cmdclass={"bdist_wheel": PlatformWheel},
)
