# SPDX-License-Identifier: BSD-3-Clause
"""Golub-Kahan bidiagonalisation: its identities, the singular values of A,
the same run for every kind of A, the breakdown rule, and every argument
error."""
import numpy as np
import pytest

import bandqr
from conftest import assert_same, bidiagonal

scipy = pytest.importorskip("scipy")
from scipy import sparse  # noqa: E402
from scipy.sparse.linalg import LinearOperator, aslinearoperator  # noqa: E402


def matrix(m, n, seed=0):
    generator = np.random.default_rng(seed)
    Q1, _ = np.linalg.qr(generator.standard_normal((m, m)))
    Q2, _ = np.linalg.qr(generator.standard_normal((n, n)))
    s = np.logspace(0, -3, min(m, n))
    S = np.zeros((m, n))
    S[np.arange(s.size), np.arange(s.size)] = s
    return Q1 @ S @ Q2.T, generator.standard_normal(m)


@pytest.mark.parametrize("m, n, k", [(40, 25, 12), (25, 40, 12), (30, 30, 30), (40, 25, 25)])
@pytest.mark.parametrize("reorth", [True, False])
def test_the_bidiagonalisation_identities(m, n, k, reorth):
    A, b = matrix(m, n)
    gamma, delta, beta1, V, U, info = bandqr.gkb(A, b, k, reorth=reorth)
    j = info.steps
    assert V.shape == (n, j) and U.shape == (m, j + 1) and V.flags.f_contiguous
    B = bidiagonal(gamma, delta, "lower")
    assert np.linalg.norm(A @ V - U @ B) < 1e-13 * np.linalg.norm(A)
    assert np.isclose(beta1, np.linalg.norm(b), rtol=1e-15) and np.allclose(beta1 * U[:, 0], b, atol=1e-14)
    if reorth:
        assert np.linalg.norm(V.T @ V - np.eye(j)) < 1e-13
        live = U[:, : j + 1] if info.stop != "beta" or m > j else U[:, :j]
        assert np.linalg.norm(live.T @ live - np.eye(live.shape[1])) < 1e-13
        if j == min(m, n):
            # All steps done: B has the singular values of A.
            assert np.allclose(np.linalg.svd(B, compute_uv=False), np.linalg.svd(A, compute_uv=False),
                               rtol=1e-10, atol=1e-13)
    assert info.reorth == ("full" if reorth else "none") and info.requested == k


def test_every_kind_of_a_runs_the_same_bidiagonalisation():
    A, b = matrix(30, 20, seed=3)
    A[np.abs(A) < 0.05] = 0.0  # some structure for the sparse forms
    reference = bandqr.gkb(A, b, 10)

    class Products:  # what aslinearoperator takes: shape, matvec, rmatvec
        shape, dtype = A.shape, np.dtype(float)

        def matvec(self, x):
            return A @ x

        def rmatvec(self, y):
            return A.T @ y

    exact = [A.tolist(), np.matrix(A), aslinearoperator(A), Products()]
    close = [np.asfortranarray(A), sparse.csr_matrix(A), sparse.csc_matrix(A), sparse.coo_matrix(A),
             sparse.csr_array(A), sparse.lil_matrix(A), LinearOperator(A.shape, matvec=lambda x: A @ x,
                                                                       rmatvec=lambda y: A.T @ y)]
    for form in exact + close:
        result = bandqr.gkb(form, b.reshape(-1, 1), 10)
        assert result.info == reference.info
        for a, c in zip(result[:5], reference[:5]):
            if any(form is e for e in exact):
                assert_same(a, c, type(form).__name__)
            else:
                assert np.allclose(a, c, rtol=1e-12, atol=1e-13), type(form).__name__
    integers = np.arange(12).reshape(4, 3) % 5
    assert_same(bandqr.gkb(integers, [1, 2, 3, 4], 2).gamma,
                bandqr.gkb(integers.astype(float), [1.0, 2.0, 3.0, 4.0], 2).gamma)


def test_breakdown_and_the_ends_of_a_run():
    # b in an invariant subspace of A'A: the fourth delta vanishes.
    A = np.diag(np.arange(1.0, 7.0))
    run = bandqr.gkb(A, [1, 1, 1, 0, 0, 0], 6)
    assert (run.info.steps, run.info.stop) == (3, "beta") and run.delta[2] == 0.0
    assert run.info.negligible <= run.info.threshold
    assert np.allclose(run.U.T @ run.U, np.eye(4), atol=1e-14)
    assert run.info.message.startswith("breakdown at step 3: delta[2] = ")
    # A'*u lies in span(V): a rank-one A.
    run = bandqr.gkb([[1.0, 0.0], [0.0, 0.0], [0.0, 0.0]], [1.0, 1.0, 0.0], 2)
    assert (run.info.steps, run.info.stop, run.gamma.size) == (1, "alpha", 1)
    assert run.info.message.startswith("breakdown after 1 steps: the next diagonal entry gamma[1] = ")
    # A'*b = 0: no step; the first gamma judged once the first delta is known.
    info = bandqr.gkb([[1.0], [0.0]], [0.0, 1.0], 1).info
    assert info.stop == "alpha" and info.message == (
        "no step: A.T @ b is negligible (gamma[0] = 0): b is orthogonal to the range of A, so x = 0 is the "
        "least-squares solution.")
    assert bandqr.gkb([[1.0], [1e-300]], [1e-300, 1.0], 1).info.steps == 0
    # A square: the last step leaves no room for U's next column.
    run = bandqr.gkb([[2.0, 1.0], [0.0, 1.0]], [1.0, 0.0], 5)
    assert (run.info.steps, run.info.stop) == (2, "beta") and not run.U[:, 2].any()
    # More steps asked for than exist, all that exist done; b = 0.
    run = bandqr.gkb(*matrix(12, 5), 9)
    assert (run.info.steps, run.info.stop) == (5, "size")
    assert run.info.message == "5 steps: no more exist for a 12-by-5 A (k = 9 was asked for)."
    run = bandqr.gkb(np.ones((3, 2)), np.zeros(3), 2)
    assert (run.info.steps, run.info.stop, run.beta1, run.V.shape, run.U.shape) == (0, "b", 0.0, (2, 0), (3, 1))
    assert run.info.message == "no step: b is zero." and np.isnan(run.info.negligible)
    run = bandqr.gkb(*matrix(12, 5), 3)
    assert run.info.message == "3 steps, as requested." and np.isnan(run.info.negligible)
    assert list(run.info) == ["steps", "requested", "stop", "message", "negligible", "threshold", "reorth",
                              "innerProducts", "reorthogonalised", "form"]


def test_a_stopping_rule_ends_the_run_after_the_step_it_has_seen():
    # The hook of the hybrid solver: called after every step done.
    from bandqr._gkb import _bidiagonalise
    from bandqr._operator import as_operator
    A, b = matrix(30, 20, seed=5)
    seen = []

    def rule(gamma, delta, beta1, j, v):
        seen.append((j, gamma.size, delta.size, beta1, v.copy()))
        return j == 4
    run = _bidiagonalise(as_operator(A), b, 10, "full", rule)
    assert (run.info.steps, run.info.stop) == (4, "rule")
    assert run.info.message == "4 steps: the caller's stopping rule ended the run."
    assert [s[:3] for s in seen] == [(j, j, j) for j in range(1, 5)] and seen[0][3] == run.beta1
    for j, s in enumerate(seen):
        assert_same(s[4], run.V[:, j])     # the step's new column of V
    for a, c in zip(run[:5], bandqr.gkb(A, b, 4)[:5]):
        assert_same(a, c)


def operator(matvec, rmatvec=lambda y: np.ones(3)):
    return LinearOperator((4, 3), matvec=matvec, rmatvec=rmatvec, dtype=float)


GOOD_A, GOOD_B = np.eye(4, 3), np.ones(4)
ERRORS = [
    (dict(A=np.eye(3, dtype=bool)), TypeError, r"^A must hold real or complex numbers, not bool$"),
    (dict(A="matrix"), TypeError, r"^A must hold real or complex numbers, not <U6$"),
    (dict(A=object()), TypeError, r"^A must be a real or complex 2-D array .*, not object$"),
    (dict(A=np.ones(4)), ValueError, r"^A must be a nonempty 2-D array or operator, not one of shape \(4,\)$"),
    (dict(A=np.ones((0, 3))), ValueError, r"^A must be a nonempty 2-D array .*\(0, 3\)$"),
    (dict(A=np.array([[1.0, np.nan], [0, 1], [0, 0], [1, 1]])), ValueError, r"^A must have finite entries$"),
    (dict(A=sparse.csr_matrix(np.array([[np.inf, 0], [0, 1], [0, 0], [1, 1]]))), ValueError,
     r"^A must have finite entries$"),
    (dict(A=sparse.csr_matrix(np.eye(4, 3, dtype=bool))), TypeError, r"^A must hold real or complex numbers"),
    (dict(A=LinearOperator((4, 3), matvec=lambda x: x, dtype=bool)), TypeError,
     r"^A must hold real or complex numbers"),
    (dict(A=operator(lambda x: np.ones(3))), ValueError, r"^A: A.matvec\(v\) failed \(at step 1\): "),
    (dict(A=operator(lambda x: np.ones(4), lambda y: np.full(3, np.nan))), ValueError,
     r"^A: A.rmatvec\(u\) gave values that are not finite \(at step 0\)$"),
    (dict(A=operator(lambda x: np.ones(4) * 1j)), TypeError, r"^A: A.matvec\(v\) must give real numbers"),
    (dict(b=np.ones(3)), ValueError, r"^b must have m = 4 entries \(the rows of A\), not 3$"),
    (dict(b=[1, 1, np.inf, 1]), ValueError, r"^b must have finite entries$"),
    (dict(b=np.array(list("abcd"))), TypeError, r"^b must hold real or complex numbers, not <U1$"),
    (dict(b=np.ones((2, 2, 2))), ValueError, r"^b must be a vector"),
    (dict(k=0), ValueError, r"^k must be a positive integer \(the number of steps\), not 0$"),
    (dict(k=2.5), TypeError, r"^k must be a positive integer \(the number of steps\), not float$"),
    (dict(k=True), TypeError, r"^k must be a positive integer .*, not bool$"),
    (dict(reorth="yes"), ValueError, r"^reorth must be True, False, 'full', 'none' or 'partial', not 'yes'$"),
    (dict(reorth=["full"]), TypeError, r"^reorth must be True, False, 'full', 'none' or 'partial', not list$"),
    (dict(reorth=2), ValueError, r"^reorth must be True, False, 'full', 'none' or 'partial', not 2$"),
    (dict(A=np.ones(4), b=np.ones(3), k=0), ValueError, r"^A must be"),
]


@pytest.mark.parametrize("changes, error, message", ERRORS)
def test_argument_errors_name_the_argument(changes, error, message):
    arguments = {"A": GOOD_A, "b": GOOD_B, "k": 2, **changes}
    with pytest.raises(error, match=message):
        bandqr.gkb(**arguments)


def test_an_operator_without_rmatvec_is_refused():
    with pytest.raises(TypeError, match=r"^A: A.rmatvec\(u\) is not implemented"):
        bandqr.gkb(LinearOperator((4, 3), matvec=lambda x: np.ones(4)), GOOD_B, 2)


@pytest.mark.parametrize("reorth", ["full", "partial", "none"])
def test_octave_and_python_give_the_same_bits_from_the_same_products(octave, reorth):
    # A diagonal, applied elementwise (one rounding a product, the same in
    # NumPy and Octave): both hosts answer the same driver with the same
    # bits, so B, U and V agree bit for bit, and so do the counters.
    from scipy.sparse.linalg import LinearOperator
    n, k = 80, 50
    d = 1.0 / (1.0 + np.arange(n)) ** 1.5
    b = np.cos(np.arange(n) / 7.0) + 0.5
    A = LinearOperator((n, n), matvec=lambda x: d * x, rmatvec=lambda x: d * x, dtype=np.float64)
    g, dl, b1, V, U, info = bandqr.gkb(A, b, k, reorth=reorth)
    listed = lambda v: "[" + " ".join(repr(float(e)) for e in v) + "]'"
    out = octave(f"d = {listed(d)}; b = {listed(b)}; "
                 f"[g, dl, b1, V, U, info] = bandqr_gkb(@(x, t) d .* x, b, {k}, 'reorth', '{reorth}'); "
                 "printf('%d %d\\n', info.innerProducts, info.reorthogonalised); "
                 "printf('%.17g\\n', [g; dl; b1; V(:); U(:)]);")
    lines = out.split("\n")
    assert [int(w) for w in lines[0].split()] == [info.innerProducts, info.reorthogonalised]
    theirs = np.array([float(w) for w in lines[1:] if w])
    ours = np.concatenate([g, dl, [b1], V.ravel(order="F"), U.ravel(order="F")])
    assert theirs.shape == ours.shape and np.array_equal(theirs.view(np.int64), ours.view(np.int64))
