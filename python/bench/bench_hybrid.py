#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Times bandqr.hybrid against LSQR with the best iterate, on Gaussian blurs.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_hybrid.py

LSQR (scipy.sparse.linalg.lsqr, atol = btol = conlim = 0, so that only
iter_lim stops it) regularises by stopping early; which iterate is best
only the true solution can say.  Here it is told: every iterate up to the
point where the error has risen for a while is computed (a run of
iter_lim = k for each k; LSQR is deterministic, so the k-th iterate of a
longer run is the same), and the iterate of the smallest error is LSQR's
answer, its seconds those of one run of iter_lim = that k.  Against it:

  hybrid             the defaults: weighted GCV with the adaptive weight,
                     stopping by itself (k at most 100)
  hybrid discrepancy 'discrepancy' with the norm of the noise, stopping at
                     the first step that attains it
  hybrid optimal     'optimal' with x_true, stop 'none' at the steps the
                     default run did: the best a choice of mu can do on
                     those Krylov spaces (no timing)

on the README's 1-D blur (n = 2000, sigma = 0.01, x_true = sin(pi t) +
(t > 0.6), noise 1e-4 per entry) and a 2-D blur of a 64-by-64 image as a
LinearOperator (separable Gaussian, sigma = 1.5 pixels, noise 1% of
||A x_true||).  Seconds are medians of 7 runs, the methods alternating;
errors are ||x - x_true||/||x_true||.  Nothing here is a test: the figures
move with the machine's load.
"""
import statistics
import time
import warnings

import numpy as np
from scipy.sparse.linalg import LinearOperator, lsqr

import bandqr

REPEATS = 7


def blur_1d(n=2000, sigma=0.01):
    t = (np.arange(n) + 0.5) / n
    A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * sigma ** 2)) / n
    x = np.sin(np.pi * t) + (t > 0.6)
    b = A @ x + 1e-4 * np.random.default_rng(0).standard_normal(n)
    return "1-D blur, n = 2000 (dense)", A, b, x, np.linalg.norm(b - A @ x)


def blur_2d(side=64, sigma=1.5):
    i = np.arange(side)
    K = np.exp(-(i[:, None] - i[None, :]) ** 2 / (2 * sigma ** 2))
    K /= K.sum(axis=1, keepdims=True)
    shape = (side, side)
    A = LinearOperator((side * side, side * side), dtype=np.float64,
                       matvec=lambda v: (K @ v.reshape(shape) @ K.T).ravel(),
                       rmatvec=lambda u: (K.T @ u.reshape(shape) @ K).ravel())
    y, x = np.mgrid[0:side, 0:side] / side
    image = ((np.abs(x - 0.3) < 0.15) & (np.abs(y - 0.35) < 0.2)) + 0.6 * ((x - 0.68) ** 2 + (y - 0.62) ** 2 < 0.04)
    truth = image.ravel().astype(np.float64)
    exact = A @ truth
    noise = np.random.default_rng(1).standard_normal(exact.size)
    noise *= 0.01 * np.linalg.norm(exact) / np.linalg.norm(noise)
    return "2-D blur, 64x64 (LinearOperator)", A, exact + noise, truth, np.linalg.norm(noise)


def error(x, truth):
    return np.linalg.norm(x - truth) / np.linalg.norm(truth)


def lsqr_iterate(A, b, k):
    return lsqr(A, b, atol=0, btol=0, conlim=0, iter_lim=k)[0]


def best_lsqr(A, b, truth, patience=30, most=400):
    """The iterate of the smallest error: k and the error."""
    errors = []
    for k in range(1, most + 1):
        errors.append(error(lsqr_iterate(A, b, k), truth))
        if k - 1 - int(np.argmin(errors)) >= patience:
            break
    k = int(np.argmin(errors)) + 1
    return k, errors[k - 1]


def timed(calls):
    """Median seconds of each call, the calls alternating."""
    times = [[] for _ in calls]
    for call in calls:
        call()
    for _ in range(REPEATS):
        for t, call in zip(times, calls):
            start = time.perf_counter()
            call()
            t.append(time.perf_counter() - start)
    return [statistics.median(t) for t in times]


def main():
    warnings.simplefilter("ignore", bandqr.ChoiceWarning)
    print(f"{'problem':36} {'method':22} {'steps':>5} {'error':>8} {'seconds':>9}")
    for name, A, b, truth, noise in (blur_1d(), blur_2d()):
        k, lsqr_error = best_lsqr(A, b, truth)
        x, mu, info = bandqr.hybrid(A, b)
        xd, mud, infod = bandqr.hybrid(A, b, None, "discrepancy", noise=noise)
        optimal = bandqr.hybrid(A, b, info.steps, "optimal", xtrue=truth).info
        seconds = timed([lambda: bandqr.hybrid(A, b), lambda: bandqr.hybrid(A, b, None, "discrepancy", noise=noise),
                         lambda: lsqr_iterate(A, b, k)])
        rows = [("hybrid (wgcv, stop gcv)", info.steps, error(x, truth), seconds[0]),
                ("hybrid discrepancy", infod.steps, error(xd, truth), seconds[1]),
                ("LSQR, best iterate", k, lsqr_error, seconds[2]),
                ("hybrid optimal", optimal.steps, optimal.error.min(), None)]
        for method, steps, e, s in rows:
            print(f"{name:36} {method:22} {steps:5d} {e:8.4f} " + (f"{s * 1e3:7.1f}ms" if s else ""))
        print(f"{name:36} hybrid / LSQR best: error {error(x, truth) / lsqr_error:.3f}x, "
              f"seconds {seconds[0] / seconds[2]:.2f}x; discrepancy: error {error(xd, truth) / lsqr_error:.3f}x, "
              f"seconds {seconds[1] / seconds[2]:.2f}x")


if __name__ == "__main__":
    main()
