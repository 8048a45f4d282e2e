# SPDX-License-Identifier: BSD-3-Clause
"""Results as SciPy users expect them: tuple unpacking, nit, success,
status and message, a repr of a few lines, snake_case names beside the
toolbox's, and pickling of every kind of result, in another process too."""
import pickle
import warnings
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import bandqr
from bandqr._results import Lost, snake_case

N = 60
T = (np.arange(N) + 0.5) / N
A = np.exp(-(T[:, None] - T[None, :]) ** 2 / (2 * 0.05 ** 2)) / N
X_TRUE = np.sin(np.pi * T)
B = A @ X_TRUE + 1e-4 * np.cos(37 * np.arange(N))


def quiet(function, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandqr.ChoiceWarning)
        return function(*args, **kwargs)


def test_results_unpack_as_tuples_and_read_as_scipys():
    result = quiet(bandqr.hybrid, A, B)
    x, mu, info = result
    assert x is result.x and mu == result.mu and info is result.info
    # (The default runs to a breakdown on this problem: status 3, success.)
    assert (result.nit, result.status, result.success) == (info.steps, 3, True)
    assert result.message == info.message
    gamma, delta, beta1, V, U, run = bandqr.gkb(A, B, 5)
    assert (bandqr.gkb(A, B, 5).nit, bandqr.gkb(A, B, 5).status) == (5, 0)


@pytest.mark.parametrize("call, stop, status, success", [
    (lambda: bandqr.hybrid(A, B, None, "lcurve", stop="gcv"), "gcv", 0, True),
    (lambda: bandqr.hybrid(A, B), "alpha", 3, True),
    (lambda: bandqr.hybrid(A, B, None, "discrepancy", noise=1e-4 * np.sqrt(N / 2)), "discrepancy", 0, True),
    (lambda: bandqr.hybrid(A, B, 8, "lcurve"), "k", 1, True),                 # stop 'none': k steps asked for
    (lambda: bandqr.hybrid(A, B, 2, stop="change", stoptol=1e-14), "k", 1, False),   # the rule never fired
    (lambda: bandqr.hybrid(A[:, :4], B, 10, 0.0, stop="none"), "size", 2, True),
    (lambda: bandqr.hybrid(np.diag([1.0, 2, 3, 0, 0]), np.ones(5), 5, 1e-3, stop="none"), "alpha", 3, True),
    (lambda: bandqr.hybrid(A, np.zeros(N)), "b", 4, True),
    (lambda: bandqr.gkb(A, B, 7), "k", 0, True),
    (lambda: bandqr.gkb(A[:, :4], B, 10), "size", 2, True),
    (lambda: bandqr.gkb(A, np.zeros(N), 3), "b", 4, True),
])
def test_status_and_success_follow_how_the_run_ended(call, stop, status, success):
    result = quiet(call)
    assert (result.info.stop, result.status, result.success, result.nit) == (stop, status, success,
                                                                             result.info.steps)


def test_the_repr_is_a_few_lines():
    g = bandqr.gkb(A, B, 30)
    results = [quiet(bandqr.hybrid, A, B, L="derivative1"), g,
               quiet(bandqr.regparam, g.gamma, g.delta, np.r_[g.beta1, np.zeros(30)], "lower", "gcv"),
               bandqr.tikhonov(g.gamma, g.delta, np.r_[g.beta1, np.zeros(30)], np.logspace(-5, 0, 200), "lower")]
    for result in results:
        text = repr(result)
        assert len(text.splitlines()) <= 12 and len(text) < 1500, text
        assert repr(result.info).startswith("Info(") and len(repr(result.info)) <= 400
    assert repr(results[0]).splitlines()[:4] == [
        f"message: {results[0].message!r}", "success: True", " status: 3", f"    nit: {results[0].nit}"]


@pytest.mark.parametrize("camel, snake", [("residualTrace", "residual_trace"), ("dEta2", "d_eta2"),
                                          ("rhoChosen", "rho_chosen"), ("sigmaMin", "sigma_min"),
                                          ("innerProducts", "inner_products"), ("G", "G"), ("rho0", "rho0")])
def test_snake_case_of_the_toolboxs_names(camel, snake):
    assert snake_case(camel) == snake


def test_every_info_field_reads_in_snake_case_and_in_camel_case():
    result = quiet(bandqr.hybrid, A, B, xtrue=X_TRUE)
    sweep = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], [0.1, 1], "lower")
    for info in (result.info, result.info.regparam, result.info.gkb, result.info.form, sweep.info):
        for key in info:
            assert getattr(info, snake_case(key)) is info[key] is getattr(info, key), key
            assert info[snake_case(key)] is info[key] and snake_case(key) in info and snake_case(key) in dir(info)
    with pytest.raises(AttributeError):
        result.info.no_such_field


class Bidiagonal:
    """A square invertible L given by its solves, at module level so that it pickles."""

    def solve(self, x):
        return np.cumsum(x)

    def solve_t(self, x):
        return np.cumsum(x[::-1])[::-1]


def _pickled_results():
    import scipy.sparse as sp
    from scipy.sparse.linalg import LinearOperator, aslinearoperator
    D = np.diff(np.eye(N), axis=0)
    runs = {"standard": {}, "x0": {"x0": np.full(N, 0.1)}, "derivative1": {"L": "derivative1"},
            "derivative2": {"L": "derivative2"}, "laplacian2d": {"L": "laplacian2d", "imagesize": (6, 10)},
            "gradient2d": {"L": "gradient2d", "imagesize": (6, 10)}, "dense square": {"L": np.eye(N) + np.eye(N, k=1)},
            "dense p < n": {"L": D}, "sparse square": {"L": sp.csr_matrix(np.eye(N) + np.eye(N, k=1))},
            "sparse p < n": {"L": sp.csr_matrix(D)}, "solves": {"L": Bidiagonal()}}
    for name, options in runs.items():
        yield f"hybrid, {name}", quiet(bandqr.hybrid, A, B, 10, **options)
        yield f"gkb, {name}", bandqr.gkb(A, B, 10, **options)
    yield "hybrid, sparse A", quiet(bandqr.hybrid, sp.csr_matrix(A), B, 10)
    yield "hybrid, aslinearoperator", quiet(bandqr.hybrid, aslinearoperator(A), B, 10, L="derivative1")
    g = bandqr.gkb(A, B, 10)
    yield "regparam", quiet(bandqr.regparam, g.gamma, g.delta, np.r_[g.beta1, np.zeros(10)], "lower", "wgcv")
    yield "tikhonov", bandqr.tikhonov(g.gamma, g.delta, np.r_[g.beta1, np.zeros(10)], [0.1, 1], "lower")
    yield "factor", bandqr.factor_lower(g.gamma, g.delta, 0.1)
    # A LinearOperator of lambdas cannot pickle: its form's maps are replaced
    # by stand-ins that say so.
    lam = LinearOperator((N, N), matvec=lambda v: A @ v, rmatvec=lambda u: A.T @ u, dtype=np.float64)
    yield "hybrid, lambdas", quiet(bandqr.hybrid, lam, B, 10, L="derivative1")


def _same(a, b):
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and np.array_equal(a, b, equal_nan=True)
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a if not callable(a[k]))
    if isinstance(a, tuple):
        return len(a) == len(b) and all(_same(u, v) for u, v in zip(a, b))
    return a == b or (a != a and b != b)


def test_every_kind_of_result_pickles_and_comes_back_equal():
    for name, result in _pickled_results():
        back = pickle.loads(pickle.dumps(result))
        assert type(back) is type(result) and _same(tuple(result), tuple(back)), name
        form = result[-1].get("form") if isinstance(result[-1], dict) else None
        if form is None:
            continue
        y = np.linspace(1, 2, form.rows)
        if name == "hybrid, lambdas":
            assert isinstance(back.info.form.back, Lost)
            with pytest.raises(RuntimeError, match="info.back did not survive pickling"):
                back.info.form.back(y)
        else:
            assert np.array_equal(back.info.form.back(y), form.back(y)), name


def _run_in_another_process(L):
    return quiet(bandqr.hybrid, A, B, 10, L=L)


def test_a_result_with_a_penalty_comes_back_from_a_process_pool():
    with ProcessPoolExecutor(max_workers=1) as pool:
        result = pool.submit(_run_in_another_process, "derivative2").result()
    here = _run_in_another_process("derivative2")
    assert np.array_equal(result.x, here.x) and result.nit == here.nit
