# SPDX-License-Identifier: BSD-3-Clause
"""The edges of the double range, of the problem's shape and of the
arguments: data, A, x0 and L scaled far from 1 give the run of the unscaled
problem (bit for bit for a power of two, to rounding otherwise); a null
space of L wider than the rows of A is refused by name; a square B's G is
NaN where it is rounding, and flatness is judged against the grid's best;
None, huge integers, odd types of imagesize, ax and result, an unpickled
out=, an all-zero xtrue and an option named twice are refused by name or
taken as what they mean."""
import math

import numpy as np
import pytest

import bandqr
from conftest import assert_same

scipy = pytest.importorskip("scipy")
from scipy import sparse  # noqa: E402

pytestmark = pytest.mark.filterwarnings("ignore::bandqr.ChoiceWarning")


def small_problem():
    rng = np.random.default_rng(5)
    A = rng.standard_normal((40, 30))
    b = A @ np.sin(np.arange(30) / 5) + 0.01 * rng.standard_normal(40)
    return A, b


POWERS = [2.0 ** 700, 2.0 ** -700, 2.0 ** 1000, 2.0 ** -1000]
DECIMALS = [1e200, 1e-200, 1e300, 1e-300]


@pytest.mark.parametrize("scale", POWERS + DECIMALS)
@pytest.mark.parametrize("where", ["b", "A", "x0"])
def test_scaled_data_a_or_x0_give_the_scaled_run(where, scale):
    # x(c b) = c x(b); x(c A) at c mu = x(A) / c; with x0 = c ones the
    # solution of min ||A x - b||^2 + mu^2 ||x - x0||^2, against the normal
    # equations of the problem divided by c.
    A, b = small_problem()
    x0 = np.ones(30)
    exact = scale in POWERS
    if where == "b":
        x1, _, _ = bandqr.hybrid(A, b, 8, 0.1, stop="none")
        x, _, info = bandqr.hybrid(A, b * scale, 8, 0.1, stop="none")
        expected = x1 * scale
    elif where == "A":
        x1, _, _ = bandqr.hybrid(A, b, 8, 0.1, stop="none")
        x, _, info = bandqr.hybrid(A * scale, b, 8, 0.1 * scale, stop="none")
        expected = x1 / scale
    else:
        A, x0 = A[:, :4], x0[:4]     # k = n: the Krylov space is the whole space
        x, _, info = bandqr.hybrid(A, b, 4, 0.1, stop="none", x0=x0 * scale)
        expected = np.linalg.solve(A.T @ A + 0.01 * np.eye(4), A.T @ (b / scale) + 0.01 * x0) * scale
        exact = False
    assert info.steps == (4 if where == "x0" else 8)     # at k = n the last delta may be negligible
    if exact:
        assert_same(x, expected, f"{where} scaled by 2^{math.frexp(scale)[1] - 1}")
    else:
        assert np.allclose(x, expected, rtol=1e-9, atol=0), f"{where} scaled by {scale:g}"


def test_a_large_b_on_a_small_problem_gives_its_scaled_solution():
    A = np.array([[2.0, 0], [0, 1], [1, 1]])
    b = np.array([1.0, 2, 3])
    x1, _, _ = bandqr.hybrid(A, b, 2, 0.1, stop="none")
    x, _, info = bandqr.hybrid(A, b * 1e200, 2, 0.1, stop="none")
    assert info.stop == "k" and np.allclose(x / 1e200, x1, rtol=1e-14, atol=0)
    assert np.allclose(x1, [0.5568, 2.2106], atol=1e-4)


@pytest.mark.parametrize("form", [np.asarray, sparse.csr_matrix])
def test_a_scaled_rectangular_l_is_the_same_penalty(form):
    # c L at mu / c is the penalty of L at mu: the rule's mu scales by 1/c
    # and x is the same, with nowhere the square of c's scale.
    A, b = small_problem()
    D = np.diff(np.eye(30), axis=0)
    x1, mu1, _ = bandqr.hybrid(A, b, 10, "gcv", L=form(D), stop="none")
    for scale in POWERS + DECIMALS:
        x, mu, info = bandqr.hybrid(A, b, 10, "gcv", L=form(D * scale), stop="none")
        assert info.steps == 10, scale
        if scale in POWERS and abs(math.frexp(scale)[1]) < 1000:
            assert_same(x, x1, f"L scaled by {scale:g}")
            assert mu == mu1 / scale
        else:
            # Decimal scales round; at 2^+-1000 the products' own
            # intermediates (L^+ and the projection on null(L), in NumPy)
            # reach the subnormals, where a power of two is no longer exact.
            assert np.linalg.norm(x - x1) <= 1e-8 * np.linalg.norm(x1), scale


def test_a_null_space_of_l_wider_than_the_rows_of_a_is_rank_deficient():
    # 10 rows of A, a null space of L of dimension 35: A W has rank 10 at
    # most, so the solution is not unique.
    rng = np.random.default_rng(3)
    A, b = rng.standard_normal((10, 40)), rng.standard_normal(10)
    L = np.diff(np.eye(40), axis=0)[:5]
    message = (r"^A is rank deficient on the null space of L \(A @ W has rank below its 35 columns\): A and L share "
               r"a null vector, and the solution is not unique$")
    for call in (lambda: bandqr.hybrid(A, b, 10, "wgcv", L=L), lambda: bandqr.gkb(A, b, 10, L=sparse.csr_matrix(L))):
        with pytest.raises(ValueError, match=message):
            call()


A_SMALL, B_SMALL = small_problem()
# (hybrid's reorth and regparam's threads have None as their default: not
# given, the run's own choice and BANDQR_NUM_THREADS.)
NONE_REFUSED = [
    ("hybrid", "points", r"^points must be an integer from 3 to 1e6, not NoneType$"),
    ("hybrid", "stoptol", r"^stoptol must be a positive finite scalar, not NoneType$"),
    ("hybrid", "window", r"^window must be a positive integer, not NoneType$"),
    ("hybrid", "tol", r"^tol must be a finite scalar >= 0 \(0: no stopping on the change\), not NoneType$"),
    ("hybrid", "tau", r"^tau must be a positive finite scalar, not NoneType$"),
    ("hybrid", "display", r"^display must be 'off', 'iter' or 'final', not NoneType$"),
    ("hybrid", "TAU", r"^tau must be a positive finite scalar, not NoneType$"),
    ("regparam", "points", r"^points must be an integer from 3 to 1e6, not NoneType$"),
    ("gkb", "reorth", r"^reorth must be True, False, 'full', 'none' or 'partial', not NoneType$"),
]


@pytest.mark.parametrize("function, option, message", NONE_REFUSED)
def test_options_with_a_default_refuse_none_by_name(function, option, message):
    # None means "not given" only where it is the default (noise, L, ...).
    with pytest.raises(TypeError, match=message):
        if function == "hybrid":
            bandqr.hybrid(A_SMALL, B_SMALL, 3, "gcv", **{option: None})
        elif function == "regparam":
            bandqr.regparam(np.ones(5), np.ones(5), np.ones(6), "lower", "gcv", **{option: None})
        else:
            bandqr.gkb(A_SMALL, B_SMALL, 3, **{option: None})
    x, _, _ = bandqr.hybrid(A_SMALL, B_SMALL, 3, "gcv", noise=None, weight=None, rows=None, range=None,
                            xtrue=None, L=None, x0=None, nullspace=None, imagesize=None, stop=None)
    assert x.shape == (30,)


def _gcv_by_svd(gamma, delta, b, mu):
    """G(mu) of a square upper B from its SVD, m - t(mu) summed as the
    complements mu^2/(s^2 + mu^2) so that nothing cancels."""
    B = np.diag(gamma) + np.diag(delta, 1)
    U, s, _ = np.linalg.svd(B)
    beta = U.T @ b
    c = mu[:, None] ** 2 / (s[None, :] ** 2 + mu[:, None] ** 2)
    return np.sum((c * beta) ** 2, axis=1) / np.sum(c, axis=1) ** 2


@pytest.mark.parametrize("seed", [None, 0, 1, 2])
def test_gcv_of_a_square_b_at_small_mu_is_nan_where_rounding_not_the_value(seed):
    # A square B fits b as mu falls: rho and m - t(mu) vanish together and
    # rho's rounding took over G (values of 1e20 against 1e-1).  G is NaN
    # there and the SVD's elsewhere; B = I, b = ones has G = 0.2 for every mu,
    # which is flat and on no edge.
    if seed is None:
        gamma, delta, b = np.ones(5), np.zeros(4), np.ones(5)
    else:
        rng = np.random.default_rng(seed)
        gamma, delta, b = rng.standard_normal(15), rng.standard_normal(14), rng.standard_normal(15)
    mu, info = bandqr.regparam(gamma, delta, b, "upper", "gcv")
    determined = np.isfinite(info.gcv)
    first = np.argmax(determined)
    assert determined[first:].all() and 0 < first < 90, "NaN only below the smallest mu whose G is determined"
    expected = _gcv_by_svd(gamma, delta, b, info.mu)
    assert np.allclose(info.gcv[determined], expected[determined], rtol=1e-2, atol=0)
    assert _gcv_by_svd(gamma, delta, b, np.array([mu]))[0] <= 1.01 * expected.min()
    if seed is None:
        assert info.flat and not info.edge


def _tikhonov(**options):
    return bandqr.tikhonov([1.0, 2.0], [1.0, 1.0], [1.0, 2.0, 3.0], [0.1, 1.0], "lower", **options)


def _hybrid(**options):
    return bandqr.hybrid(A_SMALL, B_SMALL, 3, "gcv", **options)


def _regparam(**options):
    return bandqr.regparam(np.ones(5), np.ones(5), np.ones(6), "lower", "gcv", **options)


HUGE_OR_ODD = [
    # the call, the error and its message (None: the call runs)
    (lambda: _hybrid(rows=10 ** 400), ValueError,
     r"^rows must be a positive integer, the number of data \(at most 2\*\*53\), not an integer of 401 digits$"),
    (lambda: _hybrid(rows=2 ** 63), ValueError, r"^rows must be .* \(at most 2\*\*53\), not 9223372036854775808$"),
    (lambda: _hybrid(window=10 ** 400), None, None),          # never reached: as a window of every step
    (lambda: _hybrid(window=2 ** 63), None, None),
    (lambda: _regparam(threads=10 ** 400), None, None),       # as many as may run
    (lambda: _tikhonov(threads=np.bool_(True)), TypeError, r"^threads must be an integer >= 0, not bool$"),
    (lambda: _tikhonov(solutions=np.array([2 ** 64 - 1], dtype=np.uint64)), ValueError,
     r"^solutions must hold indices from 0 to len\(mu\)-1 = 1, not 18446744073709551615$"),
    (lambda: _tikhonov(out=np.zeros((2, 2), dtype=">f8", order="F")), TypeError, r"not an array of >f8$"),
]


_IMAGESIZE = r"^imagesize must be \(rows, cols\), two positive integers, not "
HUGE_OR_ODD += [
    (lambda: bandqr.hybrid(A_SMALL[:, :20], B_SMALL, 3, L="laplacian2d", imagesize={4, 5}), TypeError,
     _IMAGESIZE + "set$"),
    (lambda: bandqr.hybrid(A_SMALL[:, :20], B_SMALL, 3, L="laplacian2d", imagesize=np.array(20)), TypeError,
     _IMAGESIZE + "a 0-d array$"),
    (lambda: bandqr.hybrid(A_SMALL[:, :20], B_SMALL, 3, L="laplacian2d", imagesize=sparse.csr_matrix([[4, 5]])),
     TypeError, _IMAGESIZE + "csr_matrix$"),
    (lambda: bandqr.hybrid(A_SMALL[:, :20], B_SMALL, 3, L="laplacian2d", imagesize=np.array([4, 5])), None, None),
    # As hybrid: the error is relative to xtrue.
    (lambda: bandqr.regparam(np.ones(5), np.ones(5), np.ones(6), "lower", "optimal", xtrue=np.zeros(5)), ValueError,
     r"^xtrue must not be zero \(the error is relative to it\)$"),
]


@pytest.mark.parametrize("call, error, message", HUGE_OR_ODD)
def test_huge_integers_and_odd_types_are_named_or_taken_as_enough(call, error, message):
    if error is None:
        call()
    else:
        with pytest.raises(error, match=message):
            call()


def test_out_takes_an_unpickled_array_as_multiprocessing_and_dask_hand_it_back():
    import pickle
    out = pickle.loads(pickle.dumps(np.zeros((2, 2), order="F")))
    assert out.flags.f_contiguous and out.dtype == np.float64     # (a dtype object of its own here)
    X = _tikhonov(out=out)[0]
    assert X is out and np.array_equal(out, _tikhonov()[0])


def test_plots_name_what_they_draw_and_where():
    pytest.importorskip("matplotlib")
    import matplotlib
    matplotlib.use("Agg")
    sweep = _tikhonov(solutions="none")
    _, info = _regparam()
    sweeps_only = r"^result must be what tikhonov returns, \(X, rho, eta, info\), not Info; "
    cases = [
        (lambda: bandqr.plot_lcurve(info), sweeps_only + r"plot_lcurve draws a sweep"),
        (lambda: bandqr.plot_gcv(info, info.mu), sweeps_only + r"plot_gcv draws a sweep"),
        (lambda: bandqr.plot(info, "lcurve", ax=3), r"^ax must be a matplotlib Axes, not int$"),
        (lambda: bandqr.plot_lcurve(sweep, ax="here"), r"^ax must be a matplotlib Axes, not str$"),
        (lambda: bandqr.plot_gcv(sweep, [0.1, 1.0], ax=[1]), r"^ax must be a matplotlib Axes, not list$"),
    ]
    for call, message in cases:
        with pytest.raises(TypeError, match=message):
            call()
    assert bandqr.plot_lcurve(sweep).get_title() == "L-curve"


def test_flatness_is_judged_against_the_best_of_the_grid():
    # Most of G's coarse points (every ninth of 100) lie within 1% of the
    # best of them but far above a minimum between them: only 3% of the
    # points the search evaluated are within 1% of the best, and the rule
    # is not flat.
    gamma = np.array([float.fromhex(h) for h in (
        "0x1.ff208d917b959p-1", "0x1.8dfdd8a80ab61p-2", "0x1.231b0736e86bbp-3", "0x1.c7258e057798cp-5",
        "0x1.629148e3a3dffp-6", "0x1.1c24fdd2f8c74p-7", "0x1.c8387b9e8923cp-9", "0x1.79ad9e8f91679p-11",
        "0x1.8e69613ee9097p-14")])
    delta = np.array([float.fromhex(h) for h in (
        "0x1.3b2a06b27eaffp-2", "0x1.e0a68deb1ce1ap-3", "0x1.70aae630cb177p-4", "0x1.5a7975396da83p-7",
        "0x1.158d7e1c83c15p-6", "0x1.fe3ba1365263ep-8", "0x1.42cb987febeb9p-9", "0x1.0decdcbb3fa87p-14",
        "0x1.41c2f730c86f7p-14")])
    _, info = bandqr.regparam(gamma, delta, np.r_[1.0, np.zeros(9)], "lower", "gcv", rows=15)
    G = info.gcv[np.isfinite(info.gcv)]
    coarse = info.gcv[sorted(set(range(0, 100, 9)) | {99})]
    coarse = coarse[np.isfinite(coarse)]
    assert 2 * np.sum(np.abs(coarse - coarse.min()) <= 0.01 * coarse.min()) > coarse.size   # level among themselves
    assert np.mean(G <= 1.01 * G.min()) < 0.1 and not info.flat


@pytest.mark.parametrize("function, options, twice", [
    ("hybrid", dict(tau=1, TAU=3, noise=0.01), "'tau' given twice \\(also as 'TAU'\\)"),    # 1 is tau's default
    ("hybrid", dict(TAU=3, tau=1, noise=0.01), "'tau' given twice \\(also as 'TAU'\\)"),
    ("hybrid", dict(window=3, Window=5), "'window' given twice \\(also as 'Window'\\)"),
    ("hybrid", dict(Display="off", DISPLAY="iter"), "'display' given twice \\(also as 'DISPLAY'\\)"),
    ("regparam", dict(points=100, POINTS=7), "'points' given twice \\(also as 'POINTS'\\)"),
    ("regparam", dict(threads=0, Threads=2), "'threads' given twice \\(also as 'Threads'\\)"),
])
def test_an_option_given_twice_in_two_cases_is_refused_even_at_its_default(function, options, twice):
    with pytest.raises(TypeError, match=f"^{function}: option {twice}$"):
        if function == "hybrid":
            bandqr.hybrid(A_SMALL, B_SMALL, 3, "discrepancy" if "noise" in options else "gcv", **options)
        else:
            _regparam(**options)
