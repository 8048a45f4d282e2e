#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Times reorth 'full', 'partial' and 'none' of bandqr.gkb, and a general-form
run against a standard-form one, on a 256-by-256 Gaussian blur.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_reorth.py [k ...]

A is a periodic Gaussian blur of a 256-by-256 image (n = 65536, sigma = 2
pixels), applied by FFTs as a LinearOperator; x_true a disk and a smooth
bump, b = A x_true + 1% white noise (a fixed seed).  For each k (default
100, 200, 400) and reorth: seconds of gkb (median of 3 runs, the settings
in turn), orth = ||V.T V - I||_F, mu chosen by GCV on the bidiagonal
(regparam, its default count of k+1 rows), the error ||x - x_true|| /
||x_true||, the inner products as a share of 'full''s, the speed-up
against 'full', and mu's and x's difference from 'full''s.  Then hybrid
at k = 400 with 'partial' and the discrepancy principle in standard form
and with L = 'laplacian2d' and 'gradient2d': seconds (median of 3) and
their ratio to the standard form's.  Nothing here is a test: the figures
move with the machine's load.
"""
import statistics
import sys
import time
import warnings

import numpy as np
from scipy.sparse.linalg import LinearOperator

import bandqr

SIDE = 256
REPEATS = 3


def problem():
    n = SIDE * SIDE
    i = np.minimum(np.arange(SIDE), SIDE - np.arange(SIDE))       # periodic distance
    kernel = np.exp(-(i[:, None] ** 2 + i[None, :] ** 2) / (2 * 2.0 ** 2))
    spectrum = np.fft.rfft2(kernel / kernel.sum())

    def apply(x, s):
        X = x.reshape((SIDE, SIDE), order="F")
        return np.fft.irfft2(np.fft.rfft2(X) * s, s=X.shape).ravel(order="F")
    A = LinearOperator((n, n), matvec=lambda x: apply(x, spectrum), rmatvec=lambda y: apply(y, spectrum.conj()),
                       dtype=float)
    t = (np.arange(SIDE) + 0.5) / SIDE
    X = ((t[:, None] - 0.35) ** 2 + (t[None, :] - 0.4) ** 2 < 0.15 ** 2) + \
        np.exp(-((t[:, None] - 0.7) ** 2 + (t[None, :] - 0.65) ** 2) / 0.02)
    x_true = X.ravel(order="F")
    b_exact = A @ x_true
    e = np.random.default_rng(7).standard_normal(n)
    e *= 0.01 * np.linalg.norm(b_exact) / np.linalg.norm(e)
    return A, b_exact + e, x_true, float(np.linalg.norm(e))


def median_time(call):
    times, result = [], None
    for _ in range(REPEATS):
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def main(ks):
    warnings.simplefilter("ignore", bandqr.ChoiceWarning)
    A, b, x_true, noise = problem()
    print(f"{'k':>5}  {'reorth':8} {'seconds':>8} {'orth':>10} {'mu (gcv)':>11} {'error':>8} {'inner':>7} "
          f"{'vs full':>8} {'mu diff':>9} {'x diff':>9}")
    for k in ks:
        reference = None
        for reorth in ("full", "partial", "none"):
            seconds, run = median_time(lambda: bandqr.gkb(A, b, k, reorth=reorth))
            g, d, beta1, V, U, info = run
            rhs = np.r_[beta1, np.zeros(info.steps)]
            mu, _ = bandqr.regparam(g, d, rhs, "lower", "gcv")
            x = V @ bandqr.tikhonov(g, d, rhs, mu, "lower").X[:, 0]
            if reference is None:
                reference = (seconds, info.innerProducts, mu, x)
            orth = np.linalg.norm(V.T @ V - np.eye(info.steps))
            print(f"{k:5d}  {reorth:8} {seconds:8.2f} {orth:10.2e} {mu:11.4e} "
                  f"{np.linalg.norm(x - x_true) / np.linalg.norm(x_true):8.4f} "
                  f"{info.innerProducts / reference[1]:7.3f} {reference[0] / seconds:7.2f}x "
                  f"{abs(mu - reference[2]) / reference[2]:9.1e} "
                  f"{np.linalg.norm(x - reference[3]) / np.linalg.norm(reference[3]):9.1e}", flush=True)
    print(f"\n{'L':12} {'form':18} {'seconds':>8} {'ratio':>7} {'mu (discr.)':>12} {'error':>8}")
    base = None
    for L, options in ((None, {}), ("laplacian2d", dict(imagesize=(SIDE, SIDE))),
                       ("gradient2d", dict(imagesize=(SIDE, SIDE)))):
        seconds, (x, mu, info) = median_time(lambda: bandqr.hybrid(A, b, 400, "discrepancy", noise=noise,
                                                                   stop="none", reorth="partial", L=L, **options))
        base = base or seconds
        print(f"{L or 'none':12} {info.form.kind:18} {seconds:8.2f} {seconds / base:6.2f}x {mu:12.4e} "
              f"{np.linalg.norm(x - x_true) / np.linalg.norm(x_true):8.4f}", flush=True)


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [100, 200, 400])
