# SPDX-License-Identifier: BSD-3-Clause
"""bandqr.sparse: x >= 0 and the KKT conditions, agreement with the
reference solvers (FISTA, Chambolle-Pock) at a fixed lambda, the errors,
and the toolbox's run in Octave on the same data."""
import struct
import warnings

import numpy as np
import pytest

import bandqr
from sparse_reference import gradient_matrix, objective, reference

N = 60


@pytest.fixture(scope="module")
def spikes():
    s = (np.arange(N) + 0.5) / N
    A = np.exp(-(s[:, None] - s[None, :]) ** 2 / (2 * 0.03 ** 2)) / N
    x = np.zeros(N)
    x[[9, 24, 25, 39]] = [1, 0.5, 0.8, 1.2]
    b = A @ x + 1e-3 * np.cos(37 * np.arange(N))
    return A, b, x


def _kkt(A, b, x, penalty, lam, epsilon):
    g = 2 * A.T @ (A @ x - b)
    if penalty == "l2":
        g += 2 * lam * x
    elif penalty == "l1":
        g += lam
    else:
        d = np.diff(x)
        q = np.append(d / np.sqrt(d ** 2 + epsilon ** 2), 0)
        g += lam * (np.concatenate([[0], q[:-1]]) - q)
    zero = x == 0
    g[zero] = np.minimum(g[zero], 0)
    return np.linalg.norm(g) / np.linalg.norm(2 * A.T @ b)


@pytest.mark.parametrize("penalty", ["l2", "l1", "tv"])
@pytest.mark.parametrize("lam", [None, 1e-4])
def test_nonnegative_answers_meet_the_kkt_conditions(spikes, penalty, lam):
    A, b, _ = spikes
    x, lam_out, info = bandqr.sparse(A, b, penalty, nonnegative=True, lambda_=lam)
    kkt = _kkt(A, b, x, penalty, lam_out, info.epsilon)
    # (For 'tv' the last rounds are lagged-diffusivity steps: linear.)
    bound = 1e-6 + 5e-2 * (penalty == "tv")
    assert x.min() >= 0 and kkt <= bound
    assert kkt == pytest.approx(info.kkt, rel=1e-3, abs=1e-3 * bound)
    assert lam is None or lam_out == lam


def test_l1_with_x_nonnegative_chooses_lambda_by_gcv_of_the_constrained_minimisers(spikes):
    # G = ||A x - b||^2/(m - df)^2, df the positive entries, recomputed here
    # from the returned x: its lambda is the grid's smallest G, the grid of
    # four a decade down from 10^0.5 times the last outer step's lambda.
    A, b, _ = spikes
    x, lam, info = bandqr.sparse(A, b, "l1", nonnegative=True)
    grid, G = info.gcvlambda, info.gcv
    assert np.allclose(grid, info["lambda"][-1] * 10.0 ** (np.arange(2, 2 - grid.size, -1) / 4), rtol=1e-14)
    assert lam == grid[np.argmin(G)] and np.all(np.isfinite(G))
    df = np.count_nonzero(x > 0)
    assert np.linalg.norm(A @ x - b) ** 2 / (N - df) ** 2 == pytest.approx(G.min(), rel=1e-6)
    # A given noise or lambda keeps its own choice.
    assert "gcv" not in bandqr.sparse(A, b, "l1", nonnegative=True, lambda_=1e-4).info


def test_an_underdetermined_a_still_meets_the_kkt_conditions():
    # 4-by-10: the free set's normal equations are singular.
    A = np.cos(np.arange(1, 5)[:, None] * np.arange(1, 11)[None, :] / 3)
    x, _, info = bandqr.sparse(A, np.array([1, -0.5, 0.25, 2]), "l1", nonnegative=True)
    assert np.all(np.isfinite(x)) and x.min() >= 0 and info.kkt <= 1e-6


@pytest.mark.parametrize("penalty,nonnegative,exact,tol", [("l2", True, True, 1e-6), ("l1", True, True, 1e-5),
                                                           ("l1", False, True, 1e-6), ("tv", False, True, 1e-3),
                                                           ("tv", False, False, 1e-2), ("tv", True, True, 1e-2)])
def test_a_fixed_lambda_agrees_with_the_reference_solver(spikes, penalty, nonnegative, exact, tol):
    # The active set on the signs (exact, 'l1' and 1-D 'tv') reaches the
    # reference's minimiser (Chambolle-Pock's own accuracy is 1e-3 or so on
    # the 1-D total variation), the reweighted steps alone within 1e-2.
    A, b, _ = spikes
    lam = 1e-5 if penalty == "l2" else 1e-4
    outer = 200 if not exact or nonnegative else 10
    x, _, info = bandqr.sparse(A, b, penalty, nonnegative=nonnegative, lambda_=lam, tol=1e-8, outer=outer,
                               exact=exact)
    assert info.exact == (exact and not nonnegative and penalty != "l2")
    if info.exact:
        assert info.kkt <= 1e-9
    xr = reference(A, b, penalty, lam, nonnegative)
    D = gradient_matrix(N)
    assert np.linalg.norm(x - xr) <= tol * np.linalg.norm(xr)
    # The objective (not smoothed) within the smoothing's bias.
    assert objective(A, b, x, penalty, lam, D) <= objective(A, b, xr, penalty, lam, D) * (1 + tol / 5)
    if nonnegative and penalty != "tv":
        assert np.array_equal(x == 0, xr <= 1e-9 * xr.max())


@pytest.mark.parametrize("nonnegative", [False, True])
def test_many_entering_entries_end_at_the_optimality_conditions(nonnegative):
    # Thirty spikes under a wide blur: the active set's factorisation grows
    # one column at a time (updated, not refactored); with x >= 0 over
    # GCV's grid, its columns kept from one lambda to the next.  Checked by
    # dense least squares on the returned support and the subgradient off it.
    n = 150
    s = (np.arange(n) + 0.5) / n
    A = np.exp(-(s[:, None] - s[None, :]) ** 2 / (2 * 0.02 ** 2)) / n
    rng = np.random.default_rng(7)
    x_true = np.zeros(n)
    x_true[rng.choice(n, 30, replace=False)] = rng.uniform(0.5, 1.5, 30) * (1 if nonnegative else
                                                                           rng.choice([-1, 1], 30))
    b = A @ x_true + 1e-4 * rng.standard_normal(n)
    x, lam, info = bandqr.sparse(A, b, "l1", nonnegative=nonnegative, lambda_=None if nonnegative else 1e-6,
                                 outer=10)
    S = np.flatnonzero(x)
    assert S.size >= 10
    g = 2 * A.T @ (A @ x - b)
    if nonnegative:
        assert info.gcvlambda.size >= 4 and lam in info.gcvlambda
        assert x.min() >= 0 and np.all(g[x == 0] >= -lam * (1 + 1e-6))
        rhs = A[:, S].T @ b - lam / 2
    else:
        assert info.exact and info.kkt <= 1e-9
        assert np.all(np.abs(g[x == 0]) <= lam * (1 + 1e-6))
        rhs = A[:, S].T @ b - lam / 2 * np.sign(x[S])
    xs = np.linalg.solve(A[:, S].T @ A[:, S], rhs)
    assert np.linalg.norm(x[S] - xs) <= 1e-6 * np.linalg.norm(xs)


def test_an_orthogonal_transform_is_l1_of_its_coefficients(spikes):
    # min ||A x - b||^2 + lambda*||W x||_1 is, in z = W x, the l1 problem of
    # A W': FISTA on that dense matrix judges the transform's path.
    from scipy import fft
    A, b, _ = spikes
    W = lambda v: fft.dct(v, norm="ortho")
    Wt = lambda v: fft.idct(v, norm="ortho")
    lam = 1e-4
    x, _, info = bandqr.sparse(A, b, "l1", transform=(W, Wt), lambda_=lam, tol=1e-8, outer=200)
    AWt = np.column_stack([A @ Wt(e) for e in np.eye(N)])
    z = reference(AWt, b, "l1", lam)
    assert np.linalg.norm(x - Wt(z)) <= 2e-2 * np.linalg.norm(z)
    f = lambda v: np.linalg.norm(A @ v - b) ** 2 + lam * np.abs(W(v)).sum()
    assert f(x) <= f(Wt(z)) * (1 + 2e-3)


def test_total_variation_beats_the_l2_hybrid_on_edges():
    n = 120
    t = (np.arange(n) + 0.5) / n
    A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.02 ** 2)) / n
    x_true = (t > 0.3) * 1.0 - (t > 0.6) * 0.5 + (t > 0.8) * 0.8
    b = A @ x_true + 1e-2 * np.linalg.norm(A @ x_true) * np.cos(37 * np.arange(n)) / np.sqrt(n / 2)
    x, lam, info = bandqr.sparse(A, b, "tv", xtrue=x_true)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandqr.ChoiceWarning)
        l2 = np.linalg.norm(bandqr.hybrid(A, b).x - x_true) / np.linalg.norm(x_true)
    assert info.error[0] == pytest.approx(l2, rel=1e-12) and info.error[-1] <= 0.7 * l2
    assert len(info.mu) == info.outer and np.allclose(info["lambda"], 2 * info.mu ** 2, rtol=1e-15)
    assert lam == info["lambda"][-1] and (info.inner >= 1).all()


def test_bad_arguments_name_themselves(spikes):
    A, b, _ = spikes
    f = lambda v: v
    cases = [
        (dict(penalty="l0"), ValueError, "penalty must be 'tv', 'l1' or 'l2'"),
        (dict(penalty=3), ValueError, "penalty must be"),
        (dict(b=b[:5]), ValueError, "b must be a vector of 60 finite values"),
        (dict(imagesize=(7, 7)), ValueError, r"imagesize must be \(rows, cols\) with rows\*cols = 60"),
        (dict(penalty="l1", imagesize=(6, 10)), ValueError, "imagesize applies to penalty 'tv'"),
        (dict(imagesize=(30, 2.0000001)), ValueError, r"imagesize must be a pair \(rows, cols\) of positive"),
        (dict(imagesize="ab"), TypeError, r"imagesize must be a pair \(rows, cols\) of positive"),
        (dict(transform=(f, f)), ValueError, "transform applies to penalty 'l1'"),
        (dict(penalty="l1", transform=f), TypeError, r"transform must be a pair \(W, Wt\)"),
        (dict(penalty="l1", transform=(f, f), nonnegative=True), ValueError, "nonnegative applies to"),
        (dict(nonnegative=2), TypeError, "nonnegative must be True or False"),
        (dict(exact=1), TypeError, "exact must be True or False"),
        (dict(lambda_=-1), ValueError, "lambda_ must be a finite scalar >= 0"),
        (dict(lambda_="1"), TypeError, "lambda_ must be"),
        (dict(lambda_=1, noise=1e-3), ValueError, "lambda_: give lambda_ or noise, not both"),
        (dict(noise=0), ValueError, "noise must be a positive finite scalar"),
        (dict(noise=10), ValueError, r"tau\*noise = 10 must be below norm\(b\)"),
        (dict(outer=0), ValueError, "outer must be a positive integer"),
        (dict(epsilon=float("nan")), ValueError, "epsilon must be a positive finite scalar"),
        (dict(xtrue=np.ones(3)), ValueError, "xtrue must have 60 finite entries"),
        (dict(method="optimal"), ValueError, "method must be 'estimate', 'wgcv'"),
        (dict(method="gcv", noise=1e-3), ValueError, "method applies without noise and lambda_"),
        (dict(display="on"), ValueError, "display must be 'off', 'iter' or 'final'"),
        (dict(penalty="l1", transform=(lambda v: v[:3], f)), ValueError, "transform: W"),
    ]
    for given, kind, message in cases:
        arguments = dict(A=A, b=b, penalty="tv")
        arguments.update(given)
        with pytest.raises(kind, match=message):
            bandqr.sparse(**arguments)
    with pytest.raises(TypeError, match="unexpected keyword"):
        bandqr.sparse(A, b, "tv", lamda=1)


def _hex(v):
    return "{" + ",".join("'%016x'" % struct.unpack("<Q", struct.pack("<d", float(e)))[0] for e in v) + "}"


def test_the_toolbox_in_octave_gives_the_same_answer(octave, spikes):
    # The same A and b; the products and factorisations round otherwise in
    # Octave (chol against SuperLU), and each outer step's choice moves by
    # about the square root of that: the answers agree to 1e-5; at a fixed
    # lambda Octave's agrees with the reference solver as Python's does.
    A, b, _ = spikes
    cases = [("'tv'", ", 'tol', 1e-6", dict(tol=1e-6)),
             ("'l1'", ", 'nonnegative', true", dict(nonnegative=True)),
             ("'l2'", ", 'nonnegative', true, 'lambda', 1e-5", dict(nonnegative=True, lambda_=1e-5)),
             ("'tv'", ", 'lambda', 1e-4, 'tol', 1e-8, 'outer', 200", dict(lambda_=1e-4, tol=1e-8, outer=200))]
    code = (f"A = reshape(hex2num({_hex(A.ravel(order='F'))}), {N}, {N}); b = hex2num({_hex(b)}); "
            "warning('off', 'all');")
    for penalty, options, _ in cases:
        code += (f"[x, lam, info] = bandqr_sparse(A, b, {penalty}{options}); "
                 "printf('%d %s\\n', info.outer, num2hex(lam)); printf('%.17g\\n', x);")
    lines = octave(code).strip().splitlines()
    assert len(lines) == len(cases) * (N + 1)
    for c, (penalty, _, keywords) in enumerate(cases):
        block = lines[c * (N + 1):(c + 1) * (N + 1)]
        xo = np.array([float(v) for v in block[1:]])
        lam_o = struct.unpack(">d", bytes.fromhex(block[0].split()[1]))[0]
        x, lam, info = bandqr.sparse(A, b, penalty.strip("'"), **keywords)
        assert np.linalg.norm(x - xo) <= 1e-5 * np.linalg.norm(xo), penalty
        assert lam == pytest.approx(lam_o, rel=1e-4), penalty
        if keywords.get("nonnegative"):
            assert np.array_equal(x == 0, xo == 0)
        if "lambda_" in keywords:
            # Octave's answer at a fixed lambda against the reference solver.
            xr = reference(A, b, penalty.strip("'"), keywords["lambda_"], keywords.get("nonnegative", False))
            assert np.linalg.norm(xo - xr) <= 1e-2 * np.linalg.norm(xr), penalty


def test_plot_draws_the_outer_steps(spikes):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    A, b, x_true = spikes
    info = bandqr.sparse(A, b, "l1", nonnegative=True, xtrue=x_true, outer=5).info
    ax = bandqr.plot(info, "outer")
    lines = ax.get_lines()
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["lambda_k", "R(x_k)", "||A x_k - b||",
                                                                  "inner steps", "error"]
    assert np.array_equal(lines[0].get_xdata(), np.arange(1, info.outer + 1))
    assert np.array_equal(lines[4].get_ydata(), info.error) and ax.get_yscale() == "log"
    with pytest.raises(TypeError, match=r"^info must be the info of sparse for 'outer'$"):
        bandqr.plot(bandqr.hybrid(A, b, 5).info, "outer")
    plt.close("all")
