"""Builds the extension module trellon._trellon with the project's CMake build.

The version is the CMake project's, so the package, `trellon.__version__` and trellon-cli agree.
TRELLON_CMAKE_BUILD names an already configured build folder to build in (`make python` passes
its own); otherwise a Release build of the module alone is configured under build-python/.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(Trellon VERSION ([0-9.]+)", text)
    if match is None:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class BuildWithCMake(build_ext):
    """Builds the CMake target _trellon and puts the module where setuptools packs it."""

    def build_extension(self, ext):
        build = os.environ.get("TRELLON_CMAKE_BUILD")
        if build:
            build = Path(build).resolve()
        else:
            build = ROOT / "build-python" / "cmake"
            subprocess.check_call([
                "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                "-DTRELLON_BUILD_GUI=OFF", "-DTRELLON_BUILD_TESTS=OFF",
                "-DTRELLON_BUILD_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}"])
        jobs = str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", str(build), "-j", jobs, "--target", "_trellon"])
        built = sorted((build / "python" / "trellon").glob("_trellon*.so"))
        if not built:
            raise RuntimeError(f"the CMake build in {build} made no _trellon module")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


# setuptools writes its own bookkeeping there too, not into the source folders.
(ROOT / "build-python").mkdir(exist_ok=True)

setup(
    version=project_version(),
    ext_modules=[Extension("trellon._trellon", sources=[])],
    cmdclass={"build_ext": BuildWithCMake},
    options={"build": {"build_base": "build-python"},
             "egg_info": {"egg_base": "build-python"}},
)
