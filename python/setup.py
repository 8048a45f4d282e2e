# SPDX-License-Identifier: BSD-3-Clause
#
# Builds the extension bandqr._core from the repository's C++ sources: the
# kernels' sources as modules.txt lists them (every library but the MEX
# gateways' layer, and every module's kernel), the binding in src/, and the
# version from VERSION.  In a clone these live one folder up; an sdist
# carries them in cpp/ (the sdist command copies them there), so that it
# builds on its own.  The SIMD paths of the sweep carry their target
# attributes in the source and choose the path at run time, so every file
# gets the same flags: contraction off (no fused multiply-add) and no errno
# from the square root, as in the CMake build.
import os
import shutil
import sys
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.sdist import sdist

here = Path(__file__).resolve().parent
# An sdist's own copy first, then the clone's tree.
root = next((r for r in (here / "cpp", here.parent) if (r / "modules.txt").is_file()), None)
if root is None:
    raise SystemExit(
        f"bandqr: modules.txt is neither in {here / 'cpp'} (an sdist) nor in {here.parent} (a clone); "
        "build the package from a clone of the repository or from its sdist")


def kernel_sources():
    """The sources of bandqr::kernels: every library of modules.txt but mex,
    and every module's kernel, relative to root."""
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
    """The floating-point flags for the compiler at hand; on Linux the
    extension is linked stripped (no symbol table, a third of its size)."""

    def build_extensions(self):
        if self.compiler.compiler_type == "msvc":
            flags, link = ["/O2", "/fp:precise"], []
        else:
            flags = ["-O3", "-ffp-contract=off", "-fno-math-errno"]
            link = ["-s"] if sys.platform.startswith("linux") else []
        for extension in self.extensions:
            extension.extra_compile_args += flags
            extension.extra_link_args += link
        super().build_extensions()


class Sdist(sdist):
    """An sdist that builds on its own: the kernels' sources, every header
    of their folders, modules.txt, VERSION and LICENSE copied into cpp/."""

    def make_release_tree(self, base_dir, files):
        # The kernels' paths reach out of this folder; they go to cpp/ instead.
        super().make_release_tree(base_dir, [f for f in files if not f.startswith("..")])
        needed = ["modules.txt", "VERSION", "LICENSE"] + kernel_sources()
        for folder in sorted({Path(s).parent for s in kernel_sources()}):
            needed += [str(h.relative_to(root)) for h in sorted((root / folder).glob("*.h"))]
        for name in needed:
            target = Path(base_dir) / "cpp" / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(root / name, target)


# Paths relative to this folder, as setuptools wants them; the kernels'
# objects land in build/ all the same.
version = (root / "VERSION").read_text().strip()
kernels = [Path(os.path.relpath(root / s, here)).as_posix() for s in kernel_sources()]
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
    cmdclass={"build_ext": BuildExt, "sdist": Sdist},
)
