# SPDX-License-Identifier: BSD-3-Clause
"""The conventions of every function's arguments: text options in any
case, integral floats as counts, threads and BANDQR_NUM_THREADS, tol's
deprecation, and the warning where long doubles are cut."""
import warnings

import numpy as np
import pytest

import bandqr
from bandqr._arguments import threads_of

N = 60
T = (np.arange(N) + 0.5) / N
A = np.exp(-(T[:, None] - T[None, :]) ** 2 / (2 * 0.05 ** 2)) / N
B = A @ np.sin(np.pi * T) + 1e-4 * np.cos(37 * np.arange(N))
GAMMA, DELTA = 0.8 ** np.arange(12), 0.3 * 0.8 ** np.arange(12)
RHS = np.r_[1.0, np.zeros(12)]


def quiet(function, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandqr.ChoiceWarning)
        return function(*args, **kwargs)


def same(a, b):
    return all(np.array_equal(u, v, equal_nan=True) for u, v in zip(a, b) if isinstance(u, np.ndarray))


@pytest.mark.parametrize("call, spelled", [
    (lambda s: bandqr.tikhonov(GAMMA, DELTA, RHS, [0.01, 0.1], s), ("lower", "Lower", "LOWER")),
    (lambda s: bandqr.tikhonov(GAMMA, DELTA, RHS, [0.01, 0.1], "lower", solutions=s), ("none", "None", "NONE")),
    (lambda s: quiet(bandqr.regparam, GAMMA, DELTA, RHS, s, "gcv"), ("lower", "Lower")),
    (lambda s: quiet(bandqr.regparam, GAMMA, DELTA, RHS, "lower", s), ("wgcv", "WGCV", "wGcv")),
    (lambda s: quiet(bandqr.hybrid, A, B, 10, "gcv", stop=s), ("none", "None")),
    (lambda s: quiet(bandqr.hybrid, A, B, 10, display=s), ("off", "OFF")),
    (lambda s: bandqr.gkb(A, B, 10, reorth=s), ("partial", "Partial")),
    (lambda s: bandqr.gkb(A, B, 10, L=s), ("derivative1", "Derivative1")),
])
def test_every_text_option_takes_any_case(call, spelled):
    first = call(spelled[0])
    for s in spelled[1:]:
        assert same(first, call(s)), s


@pytest.mark.parametrize("call, integer, floating", [
    (lambda k: bandqr.gkb(A, B, k), 5, 5.0),
    (lambda k: quiet(bandqr.hybrid, A, B, k), 7, np.float64(7)),
    (lambda p: quiet(bandqr.regparam, GAMMA, DELTA, RHS, "lower", "gcv", points=p), 50, 50.0),
    (lambda w: quiet(bandqr.hybrid, A, B, 20, window=w), 2, 2.0),
    (lambda r: quiet(bandqr.regparam, GAMMA, DELTA, RHS, "lower", "modgcv", rows=r), 40, 40.0),
    (lambda t: bandqr.tikhonov(GAMMA, DELTA, RHS, [0.01, 0.1], "lower", threads=t), 2, 2.0),
    (lambda s: bandqr.gkb(A, B, 6, L="laplacian2d", imagesize=s), (6, 10), (6.0, 10.0)),
])
def test_integral_floats_are_counts(call, integer, floating):
    assert same(call(integer), call(floating))


def test_threads_default_from_the_environment(monkeypatch):
    monkeypatch.delenv("BANDQR_NUM_THREADS", raising=False)
    assert threads_of(None) == 0 and threads_of(3) == 3
    monkeypatch.setenv("BANDQR_NUM_THREADS", "2")
    assert threads_of(None) == 2 and threads_of(5) == 5 and threads_of(0) == 0
    one = bandqr.tikhonov(GAMMA, DELTA, RHS, np.logspace(-3, 0, 300), "lower")
    monkeypatch.setenv("BANDQR_NUM_THREADS", "1")
    assert same(one, bandqr.tikhonov(GAMMA, DELTA, RHS, np.logspace(-3, 0, 300), "lower"))
    assert same(quiet(bandqr.hybrid, A, B, 10), quiet(bandqr.hybrid, A, B, 10, threads=4))
    for bad in ("many", "-1", "1.5"):
        monkeypatch.setenv("BANDQR_NUM_THREADS", bad)
        with pytest.raises(ValueError, match=f"^BANDQR_NUM_THREADS must be an integer >= 0 .*, not '{bad}'$"):
            bandqr.tikhonov(GAMMA, DELTA, RHS, 0.1, "lower")
        with pytest.raises(ValueError, match="^BANDQR_NUM_THREADS"):
            quiet(bandqr.regparam, GAMMA, DELTA, RHS, "lower", "gcv")
        with pytest.raises(ValueError, match="^BANDQR_NUM_THREADS"):
            quiet(bandqr.hybrid, A, B, 5)


def test_tol_is_deprecated_for_stop_change():
    with pytest.warns(DeprecationWarning, match=r"hybrid: tol is deprecated .* stop='change', stoptol=0.001"):
        old = quiet(bandqr.hybrid, A, B, 30, 1e-3, tol=1e-3)
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        new = quiet(bandqr.hybrid, A, B, 30, 1e-3, stop="change", stoptol=1e-3)
        quiet(bandqr.hybrid, A, B, 5, tol=0)          # the default: no warning
    assert old.info.stop == "tol" and new.info.stop == "change"
    assert np.array_equal(old.x, new.x) and old.nit == new.nit


@pytest.mark.skipif(np.dtype(np.longdouble) == np.dtype(np.float64), reason="long double is double here")
def test_long_doubles_are_cut_with_a_warning():
    long_b = B.astype(np.longdouble)
    with pytest.warns(bandqr.PrecisionWarning, match="^b holds float128, which is cut to float64"):
        cut = quiet(bandqr.hybrid, A, long_b, 10)
    assert same(cut, quiet(bandqr.hybrid, A, long_b.astype(np.float64), 10))
    with pytest.warns(bandqr.PrecisionWarning, match="^A holds float128"):
        bandqr.gkb(A.astype(np.longdouble), B, 5)
    with pytest.warns(bandqr.PrecisionWarning, match="^gamma holds float128"):
        bandqr.tikhonov(GAMMA.astype(np.longdouble), DELTA, RHS, 0.1, "lower")
    with pytest.warns(bandqr.PrecisionWarning, match="^delta holds float128"):
        quiet(bandqr.regparam, GAMMA, DELTA.astype(np.longdouble), RHS, "lower", "gcv")
    with pytest.warns(bandqr.PrecisionWarning, match="^b holds float128"):
        bandqr.subst_upper([2.0, 4.0], [1.0], np.array([3.0, 4.0], dtype=np.longdouble))
    with warnings.catch_warnings():
        warnings.simplefilter("error", bandqr.PrecisionWarning)
        bandqr.gkb(A.astype(np.float32), B, 5)


def test_plots_take_styling_keep_mu_zero_and_put_the_legend_beside_the_data():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    mu = np.logspace(-4, 0, 40)
    result = bandqr.tikhonov(GAMMA, DELTA, RHS, mu, "lower", solutions="none")
    curve = bandqr.plot_lcurve(result, mu, chosen=3, color="red", linewidth=3).get_lines()[0]
    assert curve.get_color() == "red" and curve.get_linewidth() == 3
    assert bandqr.plot_gcv(result, mu, linestyle=":").get_lines()[0].get_linestyle() == ":"
    # A discrepancy run whose first steps cannot reach the noise level has
    # mu_j = 0 there: marked on the bottom edge, not dropped.
    noise = 1e-4 * np.sqrt(N / 2)
    run = quiet(bandqr.hybrid, A, B, None, "discrepancy", noise=noise, tau=1.01).info
    zero = np.flatnonzero(run.mu == 0)
    assert zero.size > 0
    ax = bandqr.plot(run, "steps", color="k")
    marks = [line for line in ax.get_lines() if line.get_label() == "mu_j = 0 (on the axis)"]
    assert len(marks) == 1 and np.array_equal(marks[0].get_xdata(), zero + 1)
    assert ax.get_lines()[0].get_color() == "k"
    assert bandqr.plot(run, "lcurve", color="g").get_lines()[0].get_color() == "g"
    for ax in (bandqr.plot(run, "steps"), bandqr.plot_lcurve(result, mu, chosen=3)):
        figure = ax.figure
        figure.canvas.draw()
        legend = ax.get_legend().get_window_extent()
        frame, page = ax.get_window_extent(), figure.bbox
        assert legend.x0 >= frame.x1 and legend.x1 <= page.x1 + 1, (legend, frame, page)
        plt.close(figure)
