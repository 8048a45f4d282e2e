# SPDX-License-Identifier: BSD-3-Clause
"""The package as a user meets it: what importing it imports, its version
and metadata, its help and examples, and its plots."""
import doctest
import importlib
import importlib.metadata
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import bandqr

VERSION = (Path(__file__).resolve().parents[2] / "VERSION").read_text().strip()


def test_importing_bandqr_imports_neither_matplotlib_nor_scipy_nor_dask():
    code = ("import sys, bandqr; print(sorted({m.split('.')[0] for m in sys.modules} & "
            "{'matplotlib', 'scipy', 'dask', 'distributed'}))")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                         env=os.environ, cwd=os.getcwd()).stdout
    assert out.strip() == "[]"


def test_version_and_metadata():
    assert bandqr.__version__ == VERSION
    try:
        metadata = importlib.metadata.metadata("bandqr")
    except importlib.metadata.PackageNotFoundError:
        pytest.skip("not installed (the build tree's package)")
    assert metadata["Version"] == VERSION
    assert metadata["License"] == "BSD-3-Clause"
    licence = Path(bandqr.__file__).parent / "LICENSE"
    assert "BSD" in licence.read_text() or "Redistribution" in licence.read_text()


@pytest.mark.parametrize("module", ["_kernels", "_tikhonov", "_gkb", "_plot"])
def test_every_example_in_the_help_runs(module):
    module = importlib.import_module(f"bandqr.{module}")
    for name in module.__all__:
        assert "Example" in getattr(module, name).__doc__, name
    failed, attempted = doctest.testmod(module)
    assert failed == 0 and attempted > 0


def test_plots_draw_the_results_and_mark_the_choice():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    mu = np.logspace(-4, 1, 60)
    gamma = 0.5 ** np.arange(20)
    result = bandqr.tikhonov(gamma, 0.3 * gamma, np.cos(np.arange(21.0)), mu, "lower", solutions="none")
    ax = bandqr.plot_lcurve(result, mu, chosen=17)
    curve, mark = ax.get_lines()
    assert np.array_equal(curve.get_xdata(), result.rho) and np.array_equal(curve.get_ydata(), result.eta)
    assert (mark.get_xdata()[0], mark.get_ydata()[0]) == (result.rho[17], result.eta[17])
    assert ax.get_legend().get_texts()[1].get_text() == f"chosen, mu = {mu[17]:.3g}"
    assert ax.get_xscale() == "log" and ax.get_yscale() == "log"
    assert len(bandqr.plot_lcurve(tuple(result)).get_lines()) == 1  # a plain tuple, nothing chosen
    figure, axes = plt.subplots()
    assert bandqr.plot_gcv(result, mu, chosen=-1, ax=axes) is axes
    curve, mark = axes.get_lines()
    assert np.array_equal(curve.get_ydata(), result.info.gcv) and mark.get_xdata()[0] == mu[-1]
    with pytest.raises(ValueError, match=r"^chosen must be an index into mu, from 0 to 59, not 60$"):
        bandqr.plot_lcurve(result, mu, chosen=60)
    with pytest.raises(TypeError):
        bandqr.plot_gcv(result, mu, chosen=1.5)
    with pytest.raises(ValueError, match=r"^mu must have the 60 values of the result, not 59$"):
        bandqr.plot_gcv(result, mu[1:])
    plt.close("all")
