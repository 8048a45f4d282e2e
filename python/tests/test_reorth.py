# SPDX-License-Identifier: BSD-3-Clause
"""reorth='partial' of the Golub-Kahan bidiagonalisation against 'full' on
ill-posed problems: semi-orthogonal bases, the same bidiagonal and the same
Tikhonov solutions at a fraction of the inner products, the breakdowns, the
hybrid's choice, the switches, and the toolbox's decisions in Octave."""
import numpy as np
import pytest

import bandqr
from conftest import assert_same, bidiagonal, doubles, hex_list

pytest.importorskip("scipy")
from svd_rules import ill_posed  # noqa: E402

SEMI = np.sqrt(np.finfo(np.float64).eps)


def blur(n, width):
    t = (np.arange(n) + 0.5) / n
    A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * width ** 2)) / n
    wobble = np.mod(np.arange(1, n + 1) * np.sqrt(2), 1) - 0.5
    return A, A @ (np.sin(np.pi * t) + (t > 0.5)) + 1e-4 * wobble


def orthogonality(Q):
    """||Q.T Q - I||_F, which bounds the 2-norm."""
    return np.linalg.norm(Q.T @ Q - np.eye(Q.shape[1]))


CASES = [
    # label, (A, b), k, the largest share of full's inner products ('partial'
    # takes few where few singular values have converged; on the severely
    # ill-posed ones they converge at every step)
    ("a Gaussian blur", blur(400, 0.004), 150, 0.2),
    ("10 decades of singular values", ill_posed(300, 200, 10, 1e-3, 3)[:2], 120, 1.0),
]


@pytest.mark.parametrize("label, problem, k, share", CASES, ids=[c[0] for c in CASES])
def test_partial_keeps_the_bases_semi_orthogonal_and_gives_full_s_bidiagonal(label, problem, k, share):
    A, b = problem
    gf, df, beta1, Vf, Uf, full = bandqr.gkb(A, b, k)
    gp, dp, _, Vp, Up, partial = bandqr.gkb(A, b, k, reorth="partial")
    none = bandqr.gkb(A, b, k, reorth="none")
    j = partial.steps
    assert (partial.reorth, partial.steps, partial.stop) == ("partial", full.steps, full.stop)
    assert orthogonality(Vp) <= SEMI and orthogonality(Up) <= SEMI
    assert orthogonality(none.V) > 1e-2        # which the plain recurrence loses
    B = bidiagonal(gp, dp, "lower")
    assert np.linalg.norm(A @ Vp - Up @ B) <= SEMI * np.linalg.norm(A, 2)
    assert np.linalg.norm(np.r_[gp - gf, dp - df]) <= SEMI * np.linalg.norm(np.r_[gf, df])
    rhs = np.r_[beta1, np.zeros(j)]
    mu = np.array([1e-5, 1e-3, 1e-1]) * gf.max()
    Xf = Vf @ bandqr.tikhonov(gf, df, rhs, mu, "lower").X
    Xp = Vp @ bandqr.tikhonov(gp, dp, rhs, mu, "lower").X
    assert np.max(np.linalg.norm(Xp - Xf, axis=0) / np.linalg.norm(Xf, axis=0)) <= 1e-8
    assert full.innerProducts >= j ** 2 and full.reorthogonalised == 0
    assert 0 < partial.innerProducts <= share * full.innerProducts and partial.reorthogonalised > 0
    assert none.info.innerProducts == 0 and none.info.reorthogonalised == 0


def test_the_hybrid_with_partial_chooses_what_it_chooses_with_full():
    A, b = blur(400, 0.004)
    x, mu, info = bandqr.hybrid(A, b, 60, "gcv", stop="none")
    xp, mup, infop = bandqr.hybrid(A, b, 60, "gcv", stop="none", reorth="Partial")
    assert infop.gkb.reorth == "partial" and infop.gkb.innerProducts < info.gkb.innerProducts / 3
    assert np.isclose(mup, mu, rtol=1e-6) and np.linalg.norm(xp - x) <= 1e-6 * np.linalg.norm(x)


def test_the_hybrid_without_reorth_turns_to_partial_where_full_costs_more_than_the_products():
    # A sparse diagonal A (nnz = n): full passes cost more than the products
    # from step nnz/(m + n) on, so the run turns to partial at step 100, the
    # least; a dense A of 300 by 300 at step 300*300/600 = 150.  The steps
    # up to the switch are those of 'full' bit for bit; after it the bases
    # stay semi-orthogonal and the choice is full's.
    from scipy import sparse
    from bandqr._hybrid import full_reorthogonalisation_steps
    n = 300
    j = np.arange(n)
    s = 10.0 ** (-3 * j / (n - 1))
    e = (j * 7919 % 1000) / 1000 - 0.4995
    b = s * np.cos(j) + e * (1e-4 * np.linalg.norm(s * np.cos(j)) / np.linalg.norm(e))
    A = sparse.diags(s).tocsr()
    assert [full_reorthogonalisation_steps(M, n, n) for M in (A, A.toarray(), sparse.linalg.aslinearoperator(A))] \
        == [100, 150, 100]
    x, mu, info = bandqr.hybrid(A, b, 180, "gcv", stop="none")
    xf, muf, infof = bandqr.hybrid(A, b, 180, "gcv", stop="none", reorth=True)
    assert info.gkb.reorth == "full+partial" and infof.gkb.reorth == "full"
    assert np.array_equal(info.mu[:100], infof.mu[:100]) and not np.array_equal(info.mu, infof.mu)
    assert info.gkb.innerProducts < 0.75 * infof.gkb.innerProducts
    assert np.isclose(mu, muf, rtol=1e-6) and np.linalg.norm(x - xf) <= 1e-6 * np.linalg.norm(xf)
    from bandqr._gkb import _bidiagonalise
    from bandqr._operator import as_operator
    switched = _bidiagonalise(as_operator(A), b, 180, ("full+partial", 100))
    full = bandqr.gkb(A, b, 180)
    assert_same(switched.gamma[:100], full.gamma[:100]) and assert_same(switched.delta[:100], full.delta[:100])
    assert max(orthogonality(switched.V), orthogonality(switched.U)) <= 10 * SEMI
    # A run that never reaches the switch is the full one.
    short = bandqr.hybrid(A, b, 90, "gcv", stop="none").info.gkb
    assert (short.reorth, short.innerProducts) == ("full", full_inner(A, b, 90))


def full_inner(A, b, k):
    return bandqr.hybrid(A, b, k, "gcv", stop="none", reorth="full").info.gkb.innerProducts


def breakdowns():
    A, b, _, _ = ill_posed(60, 40, 6, 1e-3, 11)
    U, s, Vt = np.linalg.svd(A)
    generator = np.random.default_rng(5)
    low_rank = U[:, :4] * [1, 0.5, 0.25, 0.125] @ np.linalg.qr(generator.standard_normal((40, 4)))[0].T
    return [
        # label, A, b, k, steps, stop
        ("b in an invariant subspace", A, U[:, :3] @ [1.0, 2, 3], 10, 3, "beta"),
        ("A of rank 4", low_rank, b, 10, 4, "alpha"),
        ("A.T @ b = 0", A, U[:, 40], 10, 0, "alpha"),
        ("m < n", A.T, b[:40], 40, 40, "beta"),
        ("k > n", A, b, 45, 40, "size"),
    ]


@pytest.mark.parametrize("label, A, b, k, steps, stop", breakdowns(), ids=[c[0] for c in breakdowns()])
def test_the_breakdowns_end_a_partial_run_where_they_end_a_full_one(label, A, b, k, steps, stop):
    g, d, beta1, V, U, info = bandqr.gkb(A, b, k, reorth="partial")
    j = info.steps
    assert (j, info.stop) == (steps, stop)
    assert all(np.all(np.isfinite(a)) for a in (g, d, V, U))
    assert np.linalg.norm(A @ V - U @ bidiagonal(g, d, "lower")) <= SEMI * np.linalg.norm(A, 2)
    live = U[:, :min(j + 1, A.shape[0])]
    assert orthogonality(V) <= SEMI and orthogonality(live) <= SEMI


def test_the_switches_are_the_texts():
    A, b = ill_posed(60, 40, 6, 1e-3, 11)[:2]
    reference = bandqr.gkb(A, b, 30)
    for value, kind in ((True, "full"), ("FULL", "full"), (1, "full"), (np.bool_(True), "full"),
                        (False, "none"), ("None", "none"), (0, "none")):
        run = bandqr.gkb(A, b, 30, reorth=value)
        assert run.info.reorth == kind, value
        if kind == "full":
            for a, c in zip(run[:5], reference[:5]):
                assert_same(a, c, repr(value))
        else:
            assert run.info.innerProducts == 0


def test_the_toolbox_in_octave_takes_the_same_decisions(octave):
    # Each reorthogonalisation is decided by a bound passing sqrt(eps):
    # the same vectors, against the same earlier ones, as the toolbox's.
    A, b = ill_posed(60, 40, 10, 1e-3, 3)[:2]
    code = (f"A = reshape(hex2num({hex_list(A.ravel(order='F'))}), 60, 40); b = hex2num({hex_list(b)}); "
            "[g, d, b1, V, U, info] = bandqr_gkb(A, b, 40, 'reorth', 'partial'); "
            "printf('%d %d %d %s\\n', info.steps, info.innerProducts, info.reorthogonalised, info.stop); "
            "printf('%s\\n', strjoin(cellstr(num2hex([g; d]))', ','));")
    first, second = octave(code).strip().splitlines()
    g, d, beta1, V, U, info = bandqr.gkb(A, b, 40, reorth="partial")
    assert info.reorthogonalised > 0
    assert first.split() == [str(info.steps), str(info.innerProducts), str(info.reorthogonalised), info.stop]
    gd = doubles(["0x" + h for h in second.split(",")])
    assert np.linalg.norm(gd - np.r_[g, d]) <= 1e-10 * np.linalg.norm(gd)


def test_the_toolbox_in_octave_runs_the_same_defaults_past_the_switch(octave):
    # k and reorth by default on a problem whose rules need more than 100
    # steps: the same steps, step returned, stop and turn to partial in
    # both hosts, mu to rounding (the products round otherwise).
    from scipy import sparse
    n = 300
    j = np.arange(n)
    s = 10.0 ** (-3 * j / (n - 1))
    e = (j * 7919 % 1000) / 1000 - 0.4995
    b = s * np.cos(j) + e * (1e-4 * np.linalg.norm(s * np.cos(j)) / np.linalg.norm(e))
    noise = 1e-4 * np.linalg.norm(s * np.cos(j))
    cases = [("diag(s)", "'discrepancy', 'noise', noise", np.diag(s), dict(method="discrepancy", noise=noise)),
             ("diag(s)", "'wgcv'", np.diag(s), dict(method="wgcv")),
             ("sparse(diag(s))", "'gcv'", sparse.diags(s).tocsr(), dict(method="gcv"))]
    code = (f"s = hex2num({hex_list(s)}); b = hex2num({hex_list(b)}); noise = hex2num({hex_list([noise])}); "
            "warning('off', 'all');")
    for A, options, _, _ in cases:
        code += (f"[~, mu, info] = bandqr_hybrid({A}, b, [], {options}); "
                 "printf('%d %d %s %s %s\\n', info.steps, info.best, info.stop, info.gkb.reorth, num2hex(mu));")
    lines = octave(code).strip().splitlines()
    assert len(lines) == len(cases)
    for line, (_, _, A, keywords) in zip(lines, cases):
        x, mu, info = bandqr.hybrid(A, b, None, **keywords)
        steps, best, stop, reorth, hex_mu = line.split()
        assert info.steps > 120 and (info.steps, info.best + 1, info.stop, info.gkb.reorth) == (
            int(steps), int(best), stop, reorth), keywords
        assert np.isclose(mu, doubles(["0x" + hex_mu])[0], rtol=1e-6), keywords
