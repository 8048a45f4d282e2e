# SPDX-License-Identifier: BSD-3-Clause
"""The package as a user meets it: what importing it imports, its version
and metadata, its help and examples, and its plots."""
import doctest
import importlib
import importlib.metadata
import os
import subprocess
import sys
import warnings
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
    assert metadata["Author"] == "the bandqr developers"
    assert metadata.get_all("License-File") == ["LICENSE"]
    assert metadata["Description-Content-Type"] == "text/markdown" and "bandqr for Python" in metadata.json["description"]
    licence = importlib.metadata.distribution("bandqr").read_text("LICENSE")
    assert "BSD" in licence and "Redistribution" in licence


def test_the_package_folders_licence_is_the_repositorys():
    # python/LICENSE is what lands in dist-info; it must not drift from the root's.
    root = Path(__file__).resolve().parents[2]
    assert (root / "python" / "LICENSE").read_bytes() == (root / "LICENSE").read_bytes()


@pytest.mark.parametrize("module", ["_kernels", "_tikhonov", "_gkb", "_plot", "_regparam", "_hybrid", "_results",
                                    "_choice", "_arguments", "_sparse"])
def test_every_example_in_the_help_runs(module):
    module = importlib.import_module(f"bandqr.{module}")
    for name in module.__all__:
        assert "\n    Examples\n    --------\n" in getattr(module, name).__doc__, name
    failed, attempted = doctest.testmod(module)
    assert failed == 0 and attempted > 0


# The house style opens a docstring with its summary on the quotes' line
# (PEP 257), which numpydoc's GL01 counts against; an extended summary
# (ES01) is not asked of every function.
NUMPYDOC_LEFT_OUT = {"GL01", "ES01"}


def test_numpydoc_finds_nothing_on_the_public_api():
    validate = pytest.importorskip("numpydoc.validate")
    found = {}
    for name in bandqr.__all__:
        if name == "__version__":
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("error")          # numpydoc warns of an unknown or ill-made section
            errors = [f"{code} {message}" for code, message in validate.validate(f"bandqr.{name}")["errors"]
                      if code not in NUMPYDOC_LEFT_OUT]
        if errors:
            found[name] = errors
    assert found == {}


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


@pytest.mark.filterwarnings("ignore::bandqr.ChoiceWarning")
def test_plot_draws_a_choice_and_a_run_and_says_where_they_are_flagged():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    gamma = 0.7 ** np.arange(30)
    rhs = np.r_[1.0, 1e-3 * np.cos(np.arange(30.0))]
    mu, info = bandqr.regparam(gamma, 0.5 * gamma, rhs, "lower", "discrepancy", noise=2e-3)
    ax = bandqr.plot(info, "LCurve")
    curve, mark, target = ax.get_lines()
    assert np.array_equal(curve.get_xdata(), info.rho) and np.array_equal(curve.get_ydata(), info.eta)
    assert (mark.get_xdata()[0], mark.get_ydata()[0]) == (info.rhoChosen, info.etaChosen)
    assert target.get_xdata()[0] == info.target
    legend = [t.get_text() for t in ax.get_legend().get_texts()]
    assert legend[1] == f"discrepancy principle, mu = {mu:.3g}" and ax.get_xscale() == "log"
    # A choice on the grid's edge says so in the legend.
    edge = bandqr.regparam(gamma, 0.5 * gamma, rhs, "lower", "gcv", range=(1e-9, 1e-8), points=5).info
    ax = bandqr.plot(edge, "gcv", ax=plt.subplots()[1])
    curve, mark = ax.get_lines()
    assert np.array_equal(curve.get_xdata(), edge.mu) and mark.get_xdata()[0] == edge.chosen
    assert "on the grid's edge" in ax.get_legend().get_texts()[1].get_text()
    # A run: its history, the step returned marked on each curve.
    n = 120
    t = (np.arange(n) + 0.5) / n
    A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.05 ** 2)) / n
    x_true = np.sin(np.pi * t)
    x, mu, run = bandqr.hybrid(A, A @ x_true + 1e-4 * np.cos(50 * t), 20, "gcv", stop="none", xtrue=x_true)
    ax = bandqr.plot(run, "steps")
    lines = ax.get_lines()
    assert len(lines) == 4 and np.array_equal(lines[0].get_xdata(), np.arange(1, 21))
    assert np.array_equal(lines[2].get_ydata(), run.error)
    assert list(lines[3].get_xdata()) == [run.best + 1] * 3
    assert list(lines[3].get_ydata()) == [run.mu[run.best], run.G[run.best], run.error[run.best]]
    assert ax.get_legend().get_texts()[3].get_text().startswith(f"returned: step {run.best + 1} (best = {run.best})")
    ax = bandqr.plot(run, "gcv")       # the returned step's choice
    assert np.array_equal(ax.get_lines()[0].get_xdata(), run.regparam.mu[np.isfinite(run.regparam.gcv)])
    assert ax.get_title().endswith(f"hybrid, step {run.best + 1}")
    with pytest.raises(ValueError, match=r"^kind must be 'lcurve', 'gcv', 'steps' or 'outer', not 'corner'$"):
        bandqr.plot(info, "corner")
    with pytest.raises(ValueError, match=r"^info must be the info of hybrid for 'steps'$"):
        bandqr.plot(info, "steps")
    with pytest.raises(TypeError, match=r"^info must be the info of regparam or hybrid$"):
        bandqr.plot(result_of_tikhonov(), "gcv")
    none = bandqr.hybrid(A, np.zeros(n), 5).info
    with pytest.raises(ValueError, match=r"^info has no step to draw: the run did none$"):
        bandqr.plot(none, "lcurve")
    assert bandqr.plot(none, "steps").get_lines() == []
    plt.close("all")


def result_of_tikhonov():
    return bandqr.tikhonov([1.0, 2.0], [1.0, 1.0], [1.0, 2.0, 3.0], [0.1, 1.0], "lower")
