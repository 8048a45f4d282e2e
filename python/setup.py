# SPDX-License-Identifier: BSD-3-Clause
#
# Builds the extension bandqr._core from the repository's C++ sources in
# place: the kernels' sources as modules.txt lists them (every library but
# the MEX gateways' layer, and every module's kernel), the binding in src/,
# and the version from VERSION.  The SIMD paths of the sweep carry their
# target attributes in the source and choose the path at run time, so every
# file gets the same flags: contraction off (no fused multiply-add) and no
# errno from the square root, as in the CMake build.
import shutil
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.build_py import build_py

here = Path(__file__).resolve().parent
root = here.parent
if not (root / "modules.txt").is_file():
    raise SystemExit(
        f"bandqr: {root / 'modules.txt'} not found; build the package from a clone of the "
        "repository (its C++ sources live beside python/)")


def kernel_sources():
    """The sources of bandqr::kernels: every library of modules.txt but mex,
    and every module's kernel."""
    sources = []
    for line in (root / "modules.txt").read_text().splitlines():
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        if fields[0] == "library" and fields[1] != "mex":
            sources += fields[2].split(",")
        elif fields[0] == "module":
            sources.append(fields[3])
    return list(dict.fromkeys(sources))


class BuildExt(build_ext):
    """The floating-point flags for the compiler at hand."""

    def build_extensions(self):
        if self.compiler.compiler_type == "msvc":
            flags = ["/O2", "/fp:precise"]
        else:
            flags = ["-O3", "-ffp-contract=off", "-fno-math-errno"]
        for extension in self.extensions:
            extension.extra_compile_args += flags
        super().build_extensions()


class BuildPy(build_py):
    """The package with the licence text beside it."""

    def run(self):
        super().run()
        shutil.copyfile(root / "LICENSE", Path(self.build_lib) / "bandqr" / "LICENSE")


# Paths relative to this folder, as setuptools wants them; the kernels' are
# one folder up (their objects land in build/ all the same).
version = (root / "VERSION").read_text().strip()
kernels = [f"../{s}" for s in kernel_sources()]
binding = sorted(f"src/{p.name}" for p in (here / "src").glob("*.cpp"))
folders = sorted({str(Path(s).parent) for s in kernels}) + ["src"]

ParallelCompile("NPY_NUM_BUILD_JOBS").install()
setup(
    version=version,
    ext_modules=[
        Pybind11Extension(
            "bandqr._core",
            binding + kernels,
            include_dirs=folders,
            define_macros=[("BANDQR_VERSION", f'"{version}"'), ("NDEBUG", None)],
            cxx_std=17,
        )
    ],
    cmdclass={"build_ext": BuildExt, "build_py": BuildPy},
)
