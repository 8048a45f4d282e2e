# SPDX-License-Identifier: BSD-3-Clause
"""Complex A and b: Golub-Kahan in complex arithmetic with real alpha,
beta >= 0, so the compiled core applies unchanged.  Checked against SciPy's
lsqr(damp=mu) on complex data, against the real 2n-by-2n embedding, against
dense general-form solutions, and by the identities of each rule's run."""
import warnings

import numpy as np
import pytest

import bandqr

scipy = pytest.importorskip("scipy")
from scipy import sparse  # noqa: E402
from scipy.sparse.linalg import LinearOperator, aslinearoperator, lsqr  # noqa: E402

M, N = 60, 40
rng = np.random.default_rng(24)
A = (rng.standard_normal((M, N)) + 1j * rng.standard_normal((M, N))) @ np.diag(0.75 ** np.arange(N))
X_TRUE = np.exp(2j * np.pi * np.arange(N) / N) * (1 + np.arange(N) / N)
E = 1e-3 * (rng.standard_normal(M) + 1j * rng.standard_normal(M))
B = A @ X_TRUE + E
MU = 3e-3


def quiet(function, *args, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", bandqr.ChoiceWarning)
        return function(*args, **kwargs)


def relative(x, y):
    return np.linalg.norm(np.ravel(x) - np.ravel(y)) / np.linalg.norm(y)


def dask_array():
    da = pytest.importorskip("dask.array")
    return da.from_array(A, chunks=(20, N))


KINDS = {"dense": lambda: A, "sparse": lambda: sparse.csr_matrix(A), "LinearOperator": lambda: aslinearoperator(A),
         "handles": lambda: LinearOperator((M, N), matvec=lambda v: A @ v, rmatvec=lambda u: A.conj().T @ u,
                                           dtype=np.complex128),
         "dask": dask_array}


@pytest.mark.parametrize("kind", KINDS)
def test_a_fixed_mu_at_k_n_is_lsqrs_damped_solution(kind):
    x, mu, info = bandqr.hybrid(KINDS[kind](), B, N, MU, stop="none")
    reference = lsqr(A, B, damp=MU, atol=1e-16, btol=1e-16, conlim=1e20, iter_lim=20 * N)[0]
    assert x.dtype == np.complex128 and info.steps == N
    assert relative(x, reference) < 1e-10
    # LSQR's damped iterate k minimises the damped problem over the same
    # Krylov space as the hybrid run's step k (while LSQR's bases, never
    # reorthogonalised, are still orthogonal: here up to k = 7 or so).
    x = bandqr.hybrid(KINDS[kind](), B, 6, MU, stop="none").x
    reference = lsqr(A, B, damp=MU, atol=0, btol=0, conlim=0, iter_lim=6)[0]
    assert relative(x, reference) < 1e-10
    g, d, beta1, V, U, run = bandqr.gkb(KINDS[kind](), B, N)
    assert g.dtype == d.dtype == np.float64 and np.all(g > 0) and np.all(d >= 0)
    Bk = np.zeros((N + 1, N))
    Bk[np.arange(N), np.arange(N)], Bk[np.arange(N) + 1, np.arange(N)] = g, d
    assert np.linalg.norm(A @ V - U @ Bk) < 1e-12 * np.linalg.norm(A)
    assert np.linalg.norm(V.conj().T @ V - np.eye(N)) < 1e-12 and np.allclose(beta1 * U[:, 0], B, atol=1e-14)


def test_the_complex_run_is_the_real_embeddings_at_k_n():
    R = np.block([[A.real, -A.imag], [A.imag, A.real]])
    for mu in (MU, 10 * MU):
        x = bandqr.hybrid(A, B, N, mu, stop="none").x
        embedded = bandqr.hybrid(R, np.r_[B.real, B.imag], 2 * N, mu, stop="none").x
        assert relative(x, embedded[:N] + 1j * embedded[N:]) < 1e-12


@pytest.mark.parametrize("reorth, bound", [("full", 1e-12), ("partial", np.sqrt(np.finfo(float).eps))])
def test_the_bases_stay_orthonormal_as_in_the_real_case(reorth, bound):
    g, d, beta1, V, U, info = bandqr.gkb(A, B, 35, reorth=reorth)
    assert np.linalg.norm(V.conj().T @ V - np.eye(info.steps)) < bound
    assert np.linalg.norm(U.conj().T @ U - np.eye(info.steps + 1)) < bound


@pytest.mark.parametrize("method, options", [("wgcv", {}), ("gcv", {}), ("modgcv", {}), ("lcurve", {}),
                                             ("discrepancy", {"noise": np.linalg.norm(E)}),
                                             ("optimal", {"xtrue": X_TRUE}), (MU, {}),
                                             ("gcv", {"stop": "change", "stoptol": 1e-3})])
def test_every_rule_and_stop_runs_on_complex_data_and_keeps_its_identities(method, options):
    x, mu, info = quiet(bandqr.hybrid, A, B, None, method, xtrue=options.get("xtrue", X_TRUE),
                        **{k: v for k, v in options.items() if k != "xtrue"})
    best = info.best
    assert x.dtype == np.complex128 and info.steps >= 1
    assert np.isclose(np.linalg.norm(A @ x - B), info.rho[best], rtol=1e-9)
    assert np.isclose(np.linalg.norm(x), info.eta[best], rtol=1e-9)
    assert np.isclose(info.error[best], relative(x, X_TRUE), rtol=1e-9)
    if method == "discrepancy":
        assert info.stop == "discrepancy" and info.rho[-1] <= np.linalg.norm(E) * (1 + 1e-12)
    if method == "optimal":
        errors = [relative(quiet(bandqr.hybrid, A, B, best + 1, m, stop="none").x, X_TRUE)
                  for m in (0.5 * mu, 2 * mu)]
        assert info.error[best] <= min(errors)


@pytest.mark.parametrize("L, dense", [("derivative1", np.diff(np.eye(N), axis=0)),
                                      ("derivative2", np.diff(np.eye(N), 2, axis=0)),
                                      (np.eye(N) + np.eye(N, k=1), np.eye(N) + np.eye(N, k=1)),
                                      (sparse.csr_matrix(np.diff(np.eye(N), axis=0)), np.diff(np.eye(N), axis=0))])
def test_general_form_on_complex_data_is_the_dense_general_form_solution(L, dense):
    x0 = (0.5 + 0.25j) * np.ones(N)
    x, mu, info = bandqr.hybrid(A, B, N, MU, L=L, x0=x0, stop="none")
    reference = np.linalg.lstsq(np.vstack([A, MU * dense]), np.r_[B, MU * dense @ x0], rcond=None)[0]
    assert relative(x, reference) < 1e-9
    assert np.isclose(info.form.Lnorm(x), np.linalg.norm(dense @ (x - x0)), rtol=1e-12)


def test_an_image_penalty_on_complex_data():
    r, c = 5, 8
    x, mu, info = bandqr.hybrid(A, B, N, MU, L="laplacian2d", imagesize=(r, c), stop="none")
    T = lambda k: 2 * np.eye(k) - np.eye(k, k=1) - np.eye(k, k=-1)  # noqa: E731
    L = np.kron(T(r), np.eye(c)) + np.kron(np.eye(r), T(c))
    reference = np.linalg.lstsq(np.vstack([A, MU * L]), np.r_[B, np.zeros(N)], rcond=None)[0]
    assert x.shape == (r, c) and relative(x, reference) < 1e-9


def test_a_real_a_with_a_complex_b_and_errors():
    Ar = A.real.copy()
    x = bandqr.hybrid(Ar, B, N, MU, stop="none").x
    assert relative(x, bandqr.hybrid(Ar, B.real, N, MU, stop="none").x + 1j * bandqr.hybrid(
        Ar, B.imag, N, MU, stop="none").x) < 1e-10
    with pytest.raises(TypeError, match="^A must hold real or complex numbers, not <U1$"):
        bandqr.gkb(np.array([["a"]]), [1.0], 1)
    with pytest.raises(ValueError, match="^b must have finite entries"):
        bandqr.gkb(A, B * np.r_[np.nan, np.ones(M - 1)], 2)
    real_op = LinearOperator((M, N), matvec=lambda v: A @ v, rmatvec=lambda u: A.conj().T @ u, dtype=np.float64)
    with pytest.raises(TypeError, match=r"^A: A.rmatvec\(u\) must give real numbers, not complex128 \(at step 0\)$"):
        bandqr.gkb(real_op, B.real, 2)


def test_the_toolbox_in_octave_gives_the_same_complex_runs(octave):
    from conftest import doubles, hex_list
    code = (f"A = reshape(hex2num({hex_list(A.real.ravel(order='F'))}), {M}, {N}) + "
            f"1i * reshape(hex2num({hex_list(A.imag.ravel(order='F'))}), {M}, {N}); "
            f"b = hex2num({hex_list(B.real)}) + 1i * hex2num({hex_list(B.imag)}); warning('off', 'all'); "
            "put = @(v) printf('%s\\n', strjoin(cellstr(num2hex(v(:)))', ','));")
    cases = [(f"{N}, {MU!r}, 'stop', 'none'", dict(k=N, method=MU, stop="none")),
             ("[], 'gcv'", dict(method="gcv")),
             (f"{N}, {MU!r}, 'L', 'derivative1', 'stop', 'none'", dict(k=N, method=MU, L="derivative1", stop="none"))]
    for options, _ in cases:
        code += f"[x, mu, io] = bandqr_hybrid(A, b, {options}); printf('%d\\n', io.steps); put(real(x)); put(imag(x));"
    lines = octave(code).strip().splitlines()
    for c, (_, keywords) in enumerate(cases):
        x, mu, info = quiet(bandqr.hybrid, A, B, **keywords)
        xo = doubles(["0x" + h for h in lines[3 * c + 1].split(",")]) + 1j * doubles(
            ["0x" + h for h in lines[3 * c + 2].split(",")])
        assert int(lines[3 * c]) == info.steps and relative(x, xo) < 1e-9, keywords
