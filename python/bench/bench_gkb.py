#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Times bandqr.gkb against its products alone.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_gkb.py [small large fft]

For each case, the median seconds of gkb (reorth 'full'), of the same
number of products A.T @ u and A @ v alone (a loop that normalises as it
goes), and their ratio:
  small  a dense n = 200 A, k = 150 (the cost of the loop per step);
  large  a dense n = 2000 A, k = 150;
  fft    a 256-by-256 periodic Gaussian blur applied by FFTs as a
         LinearOperator (bench_reorth.py's), k = 400, where the
         reorthogonalisation dominates.
Run it with another build's PYTHONPATH to compare two builds.  Nothing here
is a test: the figures move with the machine's load.
"""
import statistics
import sys
import time

import numpy as np

import bandqr

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from bench_reorth import problem  # noqa: E402

CASES = {"small": (200, 150, 21), "large": (2000, 150, 7), "fft": (None, 400, 3)}


def dense(n):
    t = (np.arange(n) + 0.5) / n
    rng = np.random.default_rng(1)
    A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n + 1e-3 * rng.standard_normal((n, n)) / n
    return A, A @ np.sin(np.pi * t), A.__matmul__, A.T.__matmul__


def main(cases):
    for case in cases:
        n, k, runs = CASES[case]
        if n is None:
            A, b, _, _ = problem()
            times, times_t, what = A.matvec, A.rmatvec, f"256^2 FFT blur, k = {k}"
        else:
            A, b, times, times_t = dense(n)
            what = f"dense n = {n}, k = {k}"
        bandqr.gkb(A, b, 3)
        gkb, products = [], []
        for _ in range(runs):
            start = time.perf_counter()
            run = bandqr.gkb(A, b, k, reorth="full")
            gkb.append(time.perf_counter() - start)
            start = time.perf_counter()
            x = b / np.linalg.norm(b)
            for _ in range(k):
                y = times_t(x)
                x = times(y / np.linalg.norm(y))
                x = x / np.linalg.norm(x)
            products.append(time.perf_counter() - start)
        g, p = statistics.median(gkb), statistics.median(products)
        print(f"{what:28s} gkb {g:9.4f} s  products {p:9.4f} s  ratio {g / p:6.2f}  "
              f"({run.info.steps} steps, median of {runs})", flush=True)


if __name__ == "__main__":
    main(sys.argv[1:] or list(CASES))
