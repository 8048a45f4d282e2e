# SPDX-License-Identifier: BSD-3-Clause
"""The sweep: the C++ reference bit for bit, Python threads and the GIL,
the quantities against dense SVD formulas and finite differences, the
toolbox's bits in Octave, and every argument error."""

import numpy as np
import pytest

import bandqr
from conftest import assert_lets_python_run, assert_same, at_once, bidiagonal, doubles, hex_list, same_doubles

QUANTITIES = ("trace", "dEta2", "residualTrace")


def selections(which):
    """The same 0-based indices as each kind of argument solutions takes."""
    which = np.asarray(which, dtype=np.int64)
    return [which, which.tolist(), tuple(which.tolist()), which.astype(np.int32).reshape(-1, 1),
            which.astype(np.uint16).reshape(1, -1)]


def test_the_sweep_gives_the_cpp_reference_for_any_threads_and_form_of_solutions(cpp_cases):
    cases = [c for c in cpp_cases if c.kind == "tikhonov"]
    assert len(cases) == 24
    for case in cases:
        i, o = case.inputs, case.outputs
        which = i["solutions"]
        for threads, solutions in zip((0, 1, 2, 3, 7), selections(which)):
            X, rho, eta, info = bandqr.tikhonov(i["gamma"], i["delta"], i["b"], i["mu"], case.shape,
                                                solutions=solutions, threads=threads)
            assert X.shape == (case.n, which.size) and X.flags.f_contiguous
            assert_same(X.ravel(order="F"), o["X"], case)
            assert_same(rho, o["rho"], case)
            assert_same(eta, o["eta"], case)
            for name in QUANTITIES:
                assert_same(info[name], o[name], f"{case} {name}")


def test_all_and_none_give_the_same_norms_and_info():
    gamma, delta, b = np.linspace(1, 2, 40), np.linspace(0.5, 1, 40), np.linspace(-1, 1, 41)
    mu = np.logspace(-3, 1, 33)
    full = bandqr.tikhonov(gamma, delta, b, mu, "lower")
    none = bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions="none")
    assert full.X.shape == (40, 33) and none.X.shape == (40, 0)
    for a, c in zip(full[1:3] + tuple(full.info.values()), none[1:3] + tuple(none.info.values())):
        assert_same(a, c)
    assert list(full.info) == ["trace", "residualTrace", "gcv", "dEta2", "curvature"]
    assert_same(bandqr.tikhonov(gamma, delta, b, mu[5], "lower").X[:, 0], full.X[:, 5])


def problem(shape, n=800, k=300, seed=1):
    generator = np.random.default_rng(seed)
    extra = 1 if shape == "lower" else 0
    return (0.5 + generator.random(n), generator.random(n - 1 + extra), generator.standard_normal(n + extra),
            np.logspace(-4, 1, k))


@pytest.mark.parametrize("shape", ["upper", "lower"])
def test_python_threads_at_once_give_the_single_thread_bits(shape):
    args = problem(shape)
    expected = bandqr.tikhonov(*args, shape, threads=1)
    failures = []

    def calls(threads):
        for _ in range(8):
            X, rho, eta, info = bandqr.tikhonov(*args, shape, threads=threads)
            if not (same_doubles(X, expected.X) and same_doubles(rho, expected.rho)
                    and all(same_doubles(info[q], expected.info[q]) for q in info)):
                failures.append(threads)
    at_once(calls, (1, 0, 1, 3))
    assert not failures


def test_the_gil_is_released_while_the_sweep_runs():
    args = problem("lower", n=100000, k=400)       # a call of about 0.3 s
    assert_lets_python_run(lambda: bandqr.tikhonov(*args, "lower", solutions="none", threads=1))


def svd_curves(B, b, mu):
    """rho, eta, t(mu), d(eta^2)/d(mu) and the solutions by the SVD of B and
    the filter factors f = s^2/(s^2 + mu^2)."""
    U, s, Vt = np.linalg.svd(B, full_matrices=False)
    beta = U.T @ b
    outside = b @ b - beta @ beta
    mu = np.asarray(mu)[:, None]
    f = s ** 2 / (s ** 2 + mu ** 2)
    rho = np.sqrt(np.sum(((1 - f) * beta) ** 2, axis=1) + max(outside, 0.0))
    X = Vt.T @ (f * beta / s).T
    eta = np.linalg.norm(X, axis=0)
    trace = f.sum(axis=1)
    dEta2 = -4 * mu[:, 0] * np.sum(s ** 2 * beta ** 2 / (s ** 2 + mu ** 2) ** 3, axis=1)
    return X, rho, eta, trace, dEta2


def graded(shape, n=20):
    """An ill-posed bidiagonal problem: singular values over six decades,
    a right-hand side with noise of 1e-4."""
    extra = shape == "lower"
    gamma = 0.5 ** np.arange(n)
    delta = 0.3 * 0.5 ** np.arange(n - 1 + extra)
    B = bidiagonal(gamma, delta, shape)
    b = B @ np.sin(np.arange(1, n + 1)) + 1e-4 * np.cos(np.arange(n + extra))
    return gamma, delta, b


@pytest.mark.parametrize("shape", ["upper", "lower"])
def test_solutions_and_quantities_agree_with_the_svd(shape):
    gamma, delta, b = graded(shape)
    B = bidiagonal(gamma, delta, shape)
    mu = np.logspace(-4, 1, 41)
    X, rho, eta, info = bandqr.tikhonov(gamma, delta, b, mu, shape)
    Xs, rhos, etas, traces, dEta2s = svd_curves(B, b, mu)
    assert np.allclose(X, Xs, rtol=1e-9, atol=0)
    assert np.allclose(rho, np.linalg.norm(B @ X - b[:, None], axis=0), rtol=1e-12)
    assert np.allclose(eta, np.linalg.norm(X, axis=0), rtol=1e-13)
    assert np.allclose(rho, rhos, rtol=1e-9)
    assert np.allclose(info.trace, traces, rtol=1e-12)
    m = B.shape[0]
    assert np.allclose(info.residualTrace, m - traces, rtol=1e-9)
    assert np.allclose(info.gcv, rhos ** 2 / (m - traces) ** 2, rtol=1e-8)
    assert np.allclose(info.dEta2, dEta2s, rtol=1e-9)


@pytest.mark.parametrize("shape", ["upper", "lower"])
def test_curvature_is_that_of_the_log_log_curve_by_finite_differences(shape):
    # The signed curvature of (log rho, log eta) in t = log mu, by central
    # differences of the SVD's rho and eta: positive where the curve turns
    # counterclockwise as mu grows, from going down to going right, which
    # is where it bends towards the origin.
    gamma, delta, b = graded(shape)
    B = bidiagonal(gamma, delta, shape)
    mu = np.logspace(-6, 0.5, 27)
    h = 1e-3
    points = [svd_curves(B, b, mu * np.exp(j * h))[1:3] for j in (-1, 0, 1)]
    x, y = (np.log([p[c] for p in points]) for c in (0, 1))
    dx, dy = (x[2] - x[0]) / (2 * h), (y[2] - y[0]) / (2 * h)
    ddx, ddy = (x[2] - 2 * x[1] + x[0]) / h ** 2, (y[2] - 2 * y[1] + y[0]) / h ** 2
    expected = (dx * ddy - dy * ddx) / (dx ** 2 + dy ** 2) ** 1.5
    curvature = bandqr.tikhonov(gamma, delta, b, mu, shape, solutions="none").info.curvature
    assert np.allclose(curvature, expected, rtol=1e-4, atol=1e-6 * np.abs(expected).max())
    assert expected.max() > 1  # a corner, bending towards the origin


def test_where_gcv_and_curvature_are_nan():
    # mu = 0: no curvature; a square B at mu = 0 (m - t = 0) or a mu whose
    # square underflows: no GCV value.
    mu = [0.0, 1e-200, 0.5]
    upper = bandqr.tikhonov([2.0, 3.0], [1.0], [1.0, 1.0], mu, "upper").info
    lower = bandqr.tikhonov([2.0, 3.0], [1.0, 1.0], [1.0, 1.0, 1.0], mu, "lower").info
    assert np.isnan(upper.curvature[0]) and np.isnan(lower.curvature[0])
    assert np.isnan(upper.gcv[:2]).all() and upper.residualTrace[0] == 0
    assert np.isfinite(lower.gcv).all() and np.isfinite(upper.gcv[2])


@pytest.mark.parametrize("shape", ["upper", "lower"])
def test_the_toolbox_in_octave_gives_the_same_bits(octave, shape):
    gamma, delta, b = graded(shape, n=30)
    mu = np.concatenate([[0.0, 1e-9], np.logspace(-4, 1, 20)])
    names = ("X", "rho", "eta", "trace", "residualTrace", "gcv", "dEta2", "curvature")
    code = (f"gamma = hex2num({hex_list(gamma)}); delta = hex2num({hex_list(delta)}); "
            f"b = hex2num({hex_list(b)}); mu = hex2num({hex_list(mu)}); "
            f"[X, rho, eta, info] = bandqr_tikhonov(gamma, delta, b, mu, '{shape}'); "
            "out = {X, rho, eta, info.trace, info.residualTrace, info.gcv, info.dEta2, info.curvature}; "
            "for q = 1:numel(out) printf('%s\\n', strjoin(cellstr(num2hex(out{q}(:)))', ',')); end")
    lines = octave(code).strip().splitlines()
    X, rho, eta, info = bandqr.tikhonov(gamma, delta, b, mu, shape)
    ours = (X.ravel(order="F"), rho, eta) + tuple(info[q] for q in names[3:])
    assert len(lines) == len(names)
    for name, line, value in zip(names, lines, ours):
        assert_same(value, doubles(["0x" + h for h in line.split(",")]), name)


BASE = dict(gamma=[1, 2], delta=[1, 1], b=[1, 2, 3], mu=[0.1, 1.0], shape="lower")
ERRORS = [
    (dict(shape=1), TypeError, r"^shape must be 'upper' or 'lower', not int$"),
    (dict(shape="diagonal"), ValueError, r"^shape must be 'upper' or 'lower', not 'diagonal'$"),
    (dict(shape="lower", gamma=[]), ValueError, r"^gamma must have at least one entry$"),
    (dict(gamma=[1j, 2]), TypeError, r"^gamma must hold real numbers, not complex128$"),
    (dict(shape="upper"), ValueError,
     r"^delta must have n-1 = 1 entries for a square n-by-n B of n = 2 \(the length of gamma\), not 2$"),
    (dict(delta=[1]), ValueError, r"^delta must have n = 2 entries for a lower \(n\+1\)-by-n B"),
    (dict(b=[1, 2]), ValueError, r"^b must have n\+1 = 3 entries for a lower \(n\+1\)-by-n B of n = 2, not 2$"),
    (dict(shape="upper", delta=[1], b=[1, 2, 3]), ValueError,
     r"^b must have n = 2 entries for an upper n-by-n B of n = 2, not 3$"),
    (dict(b=np.ones((3, 3))), ValueError, r"^b must be a vector"),
    (dict(gamma=[1, np.nan]), ValueError, r"^gamma must have finite entries, not nan \(gamma\[1\]\)$"),
    (dict(delta=[np.inf, 1]), ValueError, r"^delta must have finite entries, not inf \(delta\[0\]\)$"),
    (dict(b=[1, 2, -np.inf]), ValueError, r"^b must have finite entries, not -inf \(b\[2\]\)$"),
    (dict(mu=[]), ValueError, r"^mu must have at least one value$"),
    (dict(mu=[0.1, -1e-300]), ValueError, r"^mu must hold finite values >= 0, not -1e-300 \(mu\[1\]\)$"),
    (dict(mu=[np.nan]), ValueError, r"^mu must hold finite values >= 0, not nan \(mu\[0\]\)$"),
    (dict(mu=[1, np.inf]), ValueError, r"^mu must hold finite values >= 0, not inf"),
    (dict(mu=np.ones((2, 2))), ValueError, r"^mu must be a vector"),
    (dict(mu=[1j]), TypeError, r"^mu must hold real numbers"),
    (dict(solutions="some"), ValueError,
     r"^solutions must be 'all', 'none' or indices into mu \(integers\), not 'some'$"),
    (dict(solutions=[0.0, 1.0]), TypeError, r"^solutions must be .*, not an array of float64$"),
    (dict(solutions=[True]), TypeError, r"^solutions must be .*, not an array of bool$"),
    (dict(solutions=None), TypeError, r"^solutions must be .*, not an array of object$"),
    (dict(solutions=[0, 2]), ValueError, r"^solutions must hold indices from 0 to len\(mu\)-1 = 1, not 2$"),
    (dict(solutions=[-1]), ValueError, r"^solutions must hold indices from 0 .* not -1$"),
    (dict(solutions=np.zeros((2, 2), dtype=int)), ValueError, r"^solutions must be .*, a vector, not an array of shape \(2, 2\)$"),
    (dict(threads=-1), ValueError, r"^threads must be an integer >= 0, not -1$"),
    (dict(threads=2.5), TypeError, r"^threads must be an integer >= 0, not float$"),
    (dict(threads=True), TypeError, r"^threads must be an integer >= 0, not bool$"),
    (dict(threads="4"), TypeError, r"^threads must be an integer >= 0, not str$"),
    (dict(out=[[0.0, 0.0], [0.0, 0.0]]), TypeError, r"^out must be a writeable float64 array in Fortran order of "
     r"shape \(n, number of solutions\) = \(2, 2\), not list$"),
    (dict(out=np.zeros((2, 2), np.float32, order="F")), TypeError, r"^out must be .*, not an array of float32$"),
    (dict(out=np.zeros((2, 3), order="F")), ValueError, r"^out must be .* = \(2, 2\), not of shape \(2, 3\)$"),
    (dict(out=np.zeros(4)), ValueError, r"^out must be .*, not of shape \(4,\)$"),
    (dict(out=np.zeros((2, 1)), solutions=[1, 0, 1]), ValueError, r"^out must be .* = \(2, 3\), not of shape"),
    (dict(out=np.zeros((2, 2))), ValueError, r"^out must be .*, not one in C order or strided$"),
    (dict(out=np.zeros((2, 4), order="F")[:, ::2]), ValueError, r"^out must be .*, not one in C order or strided$"),
    # the first argument that does not fit is the one reported
    (dict(delta=[1], b=[1], mu=[-1]), ValueError, r"^delta must have"),
    (dict(mu=[-1], solutions="some", threads=-1), ValueError, r"^mu must hold"),
]


@pytest.mark.parametrize("changes, error, message", ERRORS)
def test_argument_errors_name_the_argument(changes, error, message):
    with pytest.raises(error, match=message):
        bandqr.tikhonov(**{**BASE, **changes})


def test_out_receives_x_bit_for_bit_and_is_returned():
    gamma, delta, b = np.linspace(1, 2, 30), np.linspace(0.5, 1, 30), np.linspace(-1, 1, 31)
    mu = np.logspace(-3, 1, 40)
    for solutions in ("all", [5, 0, 5], "none"):
        fresh = bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions=solutions)
        out = np.full(fresh.X.shape, np.nan, order="F")
        kept = bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions=solutions, out=out)
        assert kept.X is out
        assert same_doubles(out, fresh.X) and same_doubles(kept.rho, fresh.rho)
    # a column of a larger array in Fortran order is itself one
    wide = np.zeros((30, 3), order="F")
    bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions=[7], out=wide[:, 1:2])
    assert same_doubles(wide[:, 1], bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions=[7]).X[:, 0])
    assert not wide[:, [0, 2]].any()


def test_out_that_is_read_only_or_shares_an_input_is_refused():
    block = np.zeros((2, 4), order="F")
    block[:, 0] = [1, 2]
    fixed = np.zeros((2, 2), order="F")
    fixed.flags.writeable = False
    with pytest.raises(ValueError, match=r"^out must be .*, not a read-only one$"):
        bandqr.tikhonov(**{**BASE, "out": fixed})
    with pytest.raises(ValueError, match=r"^out must not share memory with gamma, delta, b or mu$"):
        bandqr.tikhonov(**{**BASE, "gamma": block[:, 0], "out": block[:, :2]})
    mu = np.zeros((2, 3), order="F")
    mu[:, 2] = [0.1, 1.0]
    with pytest.raises(ValueError, match=r"^out must not share memory"):
        bandqr.tikhonov(**{**BASE, "mu": mu[:, 2], "out": mu[:, 1:3]})
    assert (block[:, 1:] == 0).all()


def test_arguments_that_fit_in_other_forms():
    # scalars, empty and single indices, huge thread counts, -0 as mu
    result = bandqr.tikhonov(3.0, [], [4.0], -0.0, "upper", solutions=[], threads=10 ** 30)
    assert result.X.shape == (1, 0) and result.rho.shape == (1,)
    one = bandqr.tikhonov(**{**BASE, "solutions": 1})
    assert_same(one.X[:, 0], bandqr.tikhonov(**BASE).X[:, 1])
    assert_same(bandqr.tikhonov(**{**BASE, "mu": np.float32(0.5)}).rho,
                bandqr.tikhonov(**{**BASE, "mu": [0.5]}).rho)
