# SPDX-License-Identifier: BSD-3-Clause
"""The quality benchmark's problems and oracles (python/bench): each spectral
form against dense Tikhonov, the ray lengths against clipped chords, the
noise, the oracle against a scan, LSQR's best iterate against scipy, and
the saved data read back by the toolbox in Octave."""
import math
import os
import sys

import numpy as np
import pytest
import scipy.io
from scipy.sparse.linalg import lsqr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "bench"))
import bench_quality as bq          # noqa: E402
import quality_problems as qp       # noqa: E402

SMALL = {
    "1-D m = n": lambda: qp.integral_case("gauss", 0.05, "smooth", 50),
    "1-D m < n": lambda: qp.integral_case("cauchy", 0.1, "pwc", 50, m=35),
    "1-D m > n, singular kernel": lambda: qp.integral_case("weaksing", 0.5, "smooth2", 40, m=60, singular=True),
    "Kronecker, Gaussian": lambda: qp.blur_case("gaussian", 1.0, "zero", 8, "blocks"),
    "Kronecker, motion along an axis": lambda: qp.blur_case("motion", (3, 0), "zero", 8, "smooth"),
    "FFT, disc": lambda: qp.blur_case("disc", 1.5, "periodic", 8, "ellipses"),
    "FFT, oblique motion": lambda: qp.blur_case("motion", (5, 30), "periodic", 8, "blocks"),
    "sparse, oblique motion": lambda: qp.blur_case("motion", (5, 45), "zero", 8, "stars"),
    "tomography": lambda: qp.tomography_case(6, np.arange(0, 180, 20.0), "9angles"),
}


def dense_tikhonov(A, b, mu, L=None):
    """x, ||A x - b||^2 and the trace of the influence matrix, by least
    squares on [A; mu L] (no normal equations, whose rounding would swamp
    the small residuals)."""
    m, n = A.shape
    L = np.eye(n) if L is None else L
    K = np.vstack([A, mu * L])
    x = np.linalg.lstsq(K, np.concatenate([b, np.zeros(L.shape[0])]), rcond=None)[0]
    Q, _ = np.linalg.qr(K)
    influence = float(np.sum(Q[:m] ** 2))
    return x, float(np.linalg.norm(A @ x - b) ** 2), influence


@pytest.mark.parametrize("make", SMALL.values(), ids=SMALL.keys())
def test_every_spectral_form_gives_dense_tikhonov(make):
    case = make()
    A = case.dense()
    assert np.allclose(A @ case.x_true, case.b_exact, rtol=0, atol=1e-13 * np.abs(case.b_exact).max())
    b, _ = qp.noisy(case.b_exact, 0.02, 3)
    S = case.spectrum()
    m = A.shape[0]
    for mu in (S.s.max() * 1e-3, S.s.max() * 0.1, S.s.max()):
        x, rho2, t = dense_tikhonov(A, b, mu)
        err = np.linalg.norm(x - case.x_true) / np.linalg.norm(case.x_true)
        assert S.error(b, mu) == pytest.approx(err, rel=1e-8, abs=0)
        assert S.residual2(b, mu) == pytest.approx(rho2, rel=1e-8, abs=0)
        assert S.gcv(b, mu) == pytest.approx(rho2 / (m - t) ** 2, rel=1e-8, abs=0)


@pytest.mark.parametrize("order", [1, 2])
@pytest.mark.parametrize("shape", [(50, 50), (35, 50), (70, 50)])
def test_the_general_form_gives_dense_tikhonov_with_differences(order, shape):
    m, n = shape
    case = qp.integral_case("gauss", 0.05, "smooth2", n, m=m)
    A = case.dense()
    L = qp.difference_matrix(n, order)
    b, _ = qp.noisy(case.b_exact, 0.02, 4)
    S = case.general_spectrum(order)
    for mu in (1e-3, 1e-1, 3.0):
        x, rho2, t = dense_tikhonov(A, b, mu, L)
        assert np.allclose(S.solve(b, mu), x, rtol=0, atol=1e-8 * np.abs(x).max())
        assert S.residual2(b, mu) == pytest.approx(rho2, rel=1e-7, abs=0)
        assert S.gcv(b, mu) == pytest.approx(rho2 / (m - t) ** 2, rel=1e-7, abs=0)
    # mu -> Inf leaves the least-squares fit in the null space of L
    W = np.vander(np.linspace(-1, 1, n), order, increasing=True)
    xN = W @ np.linalg.lstsq(A @ W, b, rcond=None)[0]
    assert np.allclose(S.solve(b, math.inf), xN, rtol=0, atol=1e-10 * np.abs(xN).max())


def chord(d, angle, half):
    """Length of the line x cos + y sin = d inside the square |x|, |y| <= half,
    by clipping its parameter range (Liang and Barsky)."""
    c, s = math.cos(angle), math.sin(angle)
    px, py, dx, dy = d * c, d * s, -s, c
    lo, hi = -math.inf, math.inf
    for p, q in ((px, dx), (py, dy)):
        if abs(q) < 1e-15:
            if abs(p) > half:
                return 0.0
            continue
        a, b = sorted(((-half - p) / q, (half - p) / q))
        lo, hi = max(lo, a), min(hi, b)
    return max(hi - lo, 0.0)


def test_ray_lengths_add_up_to_each_lines_chord_and_stay_in_their_pixels():
    side = 7
    angles = [0.0, 17.0, 45.0, 90.0, 123.0]
    A = qp.ray_matrix(side, angles).toarray()
    detectors = int(math.ceil(math.sqrt(2) * side))
    offsets = (np.arange(detectors) - (detectors - 1) / 2) * (math.sqrt(2) * side / detectors)
    expected = [chord(d, math.radians(a), side / 2) for a in angles for d in offsets]
    assert np.allclose(A.sum(axis=1), expected, rtol=0, atol=1e-12)
    assert A.max() <= math.sqrt(2) + 1e-12 and A.min() >= 0
    # at 0 degrees the line x = d runs down one column of pixels, each length 1
    row = A[np.argmin(np.abs(offsets - 0.3))]
    j = int(math.floor(0.3 + side / 2))
    assert np.array_equal(np.nonzero(row)[0], np.arange(side) + j * side) and np.allclose(row[row > 0], 1)


def test_the_noise_has_the_norm_asked_for_and_the_seed_fixes_it():
    b_exact = qp.integral_case("exp", 0.1, "pwc", 30).b_exact
    b, noise = qp.noisy(b_exact, 0.05, 9)
    assert noise == pytest.approx(0.05 * np.linalg.norm(b_exact), rel=1e-14)
    assert np.linalg.norm(b - b_exact) == pytest.approx(noise, rel=1e-12)
    w = np.random.default_rng(9).standard_normal(30)
    assert np.array_equal(b, b_exact + 0.05 * np.linalg.norm(b_exact) * w / np.linalg.norm(w))
    assert not np.array_equal(b, qp.noisy(b_exact, 0.05, 10)[0])


@pytest.mark.parametrize("make", [SMALL["1-D m > n, singular kernel"], SMALL["FFT, disc"]], ids=["svd", "fft"])
def test_the_oracle_beats_a_fine_scan_and_the_principle_meets_the_noise(make):
    case = make()
    inst = qp.instance(case, 0.01, 5)
    S = case.spectrum()
    mu, err = inst.oracle
    scan = [S.error(inst.b, v) for v in np.logspace(-8, 2, 3000)]
    assert err <= min(scan) * (1 + 1e-9) and S.error(inst.b, mu) == err
    mu_dp, err_dp, attained = inst.dp
    assert attained and math.sqrt(S.residual2(inst.b, mu_dp)) == pytest.approx(inst.noise, rel=1e-9)
    mu_gcv, _ = inst.gcv
    assert S.gcv(inst.b, mu_gcv) <= min(S.gcv(inst.b, v) for v in S.grid) * (1 + 1e-12)


def test_lsqrs_best_iterate_is_scipys():
    case = qp.integral_case("exp", 0.05, "smooth", 60)
    b, _ = qp.noisy(case.b_exact, 0.01, 2)
    err, k = bq.lsqr_best(case.A, b, case.x_true, 25)
    errors = [np.linalg.norm(lsqr(case.A, b, atol=0, btol=0, conlim=0, iter_lim=j)[0] - case.x_true)
              / np.linalg.norm(case.x_true) for j in range(1, 26)]
    assert k == int(np.argmin(errors)) + 1 and err == pytest.approx(min(errors), rel=1e-8)


def test_octave_runs_the_saved_cases_as_python_does(octave, tmp_path):
    """Each saved form (dense, sparse, Kronecker handle, FFTs of the PSF)
    rebuilt in m-code gives the run Python gives on the same b."""
    names = ["1-D m < n", "Kronecker, Gaussian", "FFT, oblique motion", "tomography"]
    cases = [SMALL[name]() for name in names]
    methods = ("default", "discrepancy", "tik-dp")
    rows, instances = [], {}
    for case in cases:
        inst = qp.instance(case, 0.01, 1)
        rows += bq.run_instance(case, inst, methods)
        instances[case.name] = [bq.instance_record(case, inst, methods)]
    data, out = str(tmp_path / "q.mat"), str(tmp_path / "o.mat")
    bq.save(data, cases, instances, rows)
    octave(f"bandqr_benchQuality('{data}', 'methods', {{'default', 'discrepancy', 'tik-dp'}}, "
           f"'quiet', true, 'save', '{out}');")
    R = scipy.io.loadmat(out, squeeze_me=True)["results"]
    got = {(str(R["case"].item()[i]), str(R["method"].item()[i])): i for i in range(len(rows))}
    for row in rows:
        i = got[(row["case"], row["method"])]
        if row["form"] == "fft":
            # NumPy's FFTs and Octave's round apart by more than BLAS does,
            # and the steps' decisions near their thresholds follow that.
            assert float(R["error"].item()[i]) == pytest.approx(row["error"], rel=0.1), row
            continue
        assert (int(R["steps"].item()[i]), int(R["best"].item()[i]), str(R["stop"].item()[i])) == \
            (row["steps"], row["best"], row["stop"]), row
        # the hosts round their products apart (BLAS, FFTs), which the runs amplify
        assert float(R["error"].item()[i]) == pytest.approx(row["error"], rel=1e-5), row


def test_variants_are_drawn_from_their_seed_alone():
    a, b, c = qp.variants(3), qp.variants(3), qp.variants(4)
    assert [x.name for x in a] == [x.name for x in b] and len({x.name for x in a}) == len(a) == 36
    assert [x.kind for x in a].count("1d") == 20 and [x.kind for x in a].count("tomography") == 4
    assert all(np.array_equal(x.b_exact, y.b_exact) for x, y in zip(a, b))
    assert [x.name for x in a] != [x.name for x in c]
