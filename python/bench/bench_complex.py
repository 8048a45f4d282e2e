#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Times a step of bandqr.hybrid on complex data against the real case.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_complex.py

A complex m-by-n A (and b) against a real one of the same size, dense
(m = 3000, n = 2000) and sparse (m = n = 200000, 10 nonzeros a row): the
run is k = 60 steps of hybrid with the default rule and stop 'none', full
reorthogonalisation and none; a step's cost is the run's seconds over k.  Beside
it, the products alone, k times A @ v and A^H @ u.  The complex run's
step may cost more than the real one's by what its products and its
complex inner products (reorthogonalisation) cost more, not by more: the
bidiagonal and the choice of mu are the same real compiled code.
Seconds are medians of 5 runs, real and complex alternating.  Nothing
here is a test: the figures move with the machine's load.
"""
import statistics
import time
import warnings

import numpy as np
import scipy.sparse as sp

import bandqr

K = 60


def timed(f, runs=5):
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds)


def products(A, b):
    At = A.conj().T

    def run():
        u = b
        for _ in range(K):
            w = At @ u
            u = A @ (w / np.linalg.norm(w))
            u = u / np.linalg.norm(u)
    return run


def case(name, A_real, A_complex, b_real, b_complex, reorth="full"):
    warnings.simplefilter("ignore")
    rows = []
    for label, A, b in (("real", A_real, b_real), ("complex", A_complex, b_complex)):
        step = timed(lambda: bandqr.hybrid(A, b, K, stop="none", reorth=reorth)) / K
        product = timed(products(A, b)) / K
        rows.append((label, step, product))
    (_, sr, pr), (_, sc, pc) = rows
    print(f"{name}, reorth '{reorth}': a step {sr * 1e3:.2f} ms real, {sc * 1e3:.2f} ms complex (x{sc / sr:.2f}); "
          f"its two products {pr * 1e3:.2f} ms and {pc * 1e3:.2f} ms (x{pc / pr:.2f}); "
          f"the rest of the step {(sr - pr) * 1e3:.2f} ms and {(sc - pc) * 1e3:.2f} ms")


def main():
    rng = np.random.default_rng(0)
    m, n = 3000, 2000
    R, S = rng.standard_normal((m, n)), rng.standard_normal((m, n))
    for reorth in ("full", "none"):
        case(f"dense {m}-by-{n}", R, R + 1j * S, R @ np.ones(n), (R + 1j * S) @ np.ones(n), reorth)
    N = 200000
    rows, columns = np.repeat(np.arange(N), 10), rng.integers(0, N, 10 * N)
    Rs = sp.csr_matrix((rng.standard_normal(10 * N), (rows, columns)), shape=(N, N)) + sp.identity(N, format="csr")
    Cs = (Rs + 1j * sp.csr_matrix((rng.standard_normal(Rs.nnz), Rs.indices, Rs.indptr), shape=(N, N))).tocsr()
    for reorth in ("full", "none"):
        case(f"sparse {N}-by-{N}, {Rs.nnz} nonzeros", Rs, Cs, Rs @ np.ones(N), Cs @ np.ones(N), reorth)


if __name__ == "__main__":
    main()
