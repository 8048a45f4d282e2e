#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Times bandqr.tikhonov, the sweep over 200 mu, against what Python users
would write instead, and against the same sweep called from C++.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_sweep.py \\
        --timing build/python/bandqr_sweep_timing

For a lower bidiagonal (n+1)-by-n B (gamma uniform in [0.5, 1.5], delta in
[0, 1], b in [-1, 1]) and 200 mu from 1e-4 to 10, at each n:

  sweep, 1 thread       one tikhonov call, threads=1 (X, norms and info)
  sweep                 one tikhonov call with the default threads
  lsqr                  scipy.sparse.linalg.lsqr(B, b, damp=mu) for each mu
                        (its default tolerances, atol = btol = 1e-6)
  normal equations      spsolve(B'B + mu^2 I, B'b) for each mu, B'B and B'b
                        formed once
  SVD                   numpy.linalg.svd of the dense B and the filter
                        factors, for n <= 2000

(medians of repetitions; every method's rho and eta are compared with the
sweep's), and then at n = 10^3 and 10^5 the sweep from Python against the
same sweep from C++ (bandqr_sweep_timing, built with the package's tests):
rounds of paired runs, each round a batch of C++ calls making fresh
outputs, a batch keeping them, a batch of Python calls and a batch of
Python calls writing X into a kept array (out=), the ratios taken per
round and their medians reported.  Nothing here is a test: the
figures move with the machine's load.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np
from scipy import sparse
from scipy.sparse.linalg import lsqr, spsolve

import bandqr

K = 200


def problem(n, seed=7):
    generator = np.random.default_rng(seed)
    gamma = 0.5 + generator.random(n)
    delta = generator.random(n)
    b = 2 * generator.random(n + 1) - 1
    mu = np.logspace(-4, 1, K)
    return gamma, delta, b, mu


def lower(gamma, delta):
    n = gamma.size
    return sparse.csr_matrix(sparse.diags([np.r_[gamma, 0.0], delta], [0, -1], shape=(n + 1, n)))


def seconds(run, repetitions):
    """The median of the repetitions' seconds, after one untimed call, and
    the last call's result."""
    result = run()
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def norms_of(B, b, X):
    return np.linalg.norm(B @ X - b[:, None], axis=0), np.linalg.norm(X, axis=0)


def by_lsqr(B, b, mu):
    X = np.column_stack([lsqr(B, b, damp=m)[0] for m in mu])
    return norms_of(B, b, X)


def by_normal_equations(B, b, mu):
    BtB = (B.T @ B).tocsc()
    Btb = B.T @ b
    identity = sparse.identity(B.shape[1], format="csc")
    X = np.column_stack([spsolve(BtB + m * m * identity, Btb) for m in mu])
    return norms_of(B, b, X)


def by_svd(B, b, mu):
    U, s, Vt = np.linalg.svd(B.toarray(), full_matrices=False)
    beta = U.T @ b
    f = s ** 2 / (s ** 2 + mu[:, None] ** 2)
    X = Vt.T @ (f * beta / s).T
    outside = max(b @ b - beta @ beta, 0.0)
    return np.sqrt(np.sum(((1 - f) * beta) ** 2, axis=1) + outside), np.linalg.norm(X, axis=0)


def alternatives(sizes):
    rows = []
    for n in sizes:
        gamma, delta, b, mu = problem(n)
        B = lower(gamma, delta)
        few = 3 if n > 20000 else 7
        row = {"n": n}
        row["sweep, 1 thread"], sweep = seconds(lambda: bandqr.tikhonov(gamma, delta, b, mu, "lower", threads=1), few)
        row["sweep"], _ = seconds(lambda: bandqr.tikhonov(gamma, delta, b, mu, "lower"), few)
        reference = np.r_[sweep.rho, sweep.eta]
        methods = [("lsqr", by_lsqr, 1 if n > 20000 else 3),
                   ("normal equations", by_normal_equations, 1 if n > 20000 else 3)]
        if n <= 2000:
            methods.append(("SVD", by_svd, 3))
        difference = 0.0
        for name, method, repetitions in methods:
            row[name], (rho, eta) = seconds(lambda: method(B, b, mu), repetitions)
            ours = np.r_[rho, eta]
            difference = max(difference, np.max(np.abs(ours - reference) / np.abs(reference)))
            print(f"  n = {n}: {name} {row[name]:.4g} s", file=sys.stderr, flush=True)
        row["largest relative difference"] = difference
        rows.append(row)
    return rows


def cpp_batch(timing, n, threads, solutions, batch, outputs):
    out = subprocess.run([timing, str(n), str(K), str(batch), str(threads), solutions, outputs],
                         check=True, capture_output=True, text=True).stdout
    return statistics.median(float(v) for v in out.split())


def against_cpp(timing, sizes, rounds, batch):
    """Per (n, threads, solutions): the medians over rounds of the ratios
    (median of a batch of Python calls) / (median of a batch of C++ calls),
    with C++ making fresh outputs each call, and keeping them.  One thread
    runs pinned to one core, the C++ program too (it inherits the mask)."""
    rows = []
    cores = sorted(os.sched_getaffinity(0))
    for n in sizes:
        gamma, delta, b, mu = problem(n)
        for threads, solutions in ((1, "all"), (0, "all"), (0, "none")):
            os.sched_setaffinity(0, cores[-1:] if threads == 1 else cores)
            ratios = {"fresh": [], "kept": [], "out": []}
            times = {"fresh": [], "kept": [], "python": [], "python out": []}
            out = bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions=solutions, threads=threads).X
            for _ in range(rounds):
                for outputs in ("fresh", "kept"):
                    times[outputs].append(cpp_batch(timing, n, threads, solutions, batch, outputs))
                for kind, given in (("python", None), ("python out", out)):
                    calls = []
                    for _ in range(batch):
                        start = time.perf_counter()
                        bandqr.tikhonov(gamma, delta, b, mu, "lower", solutions=solutions, threads=threads,
                                        out=given)
                        calls.append(time.perf_counter() - start)
                    times[kind].append(statistics.median(calls))
                for outputs in ("fresh", "kept"):
                    ratios[outputs].append(times["python"][-1] / times[outputs][-1])
                ratios["out"].append(times["python out"][-1] / times["kept"][-1])
            os.sched_setaffinity(0, cores)
            row = {"n": n, "threads": "1 (one core)" if threads == 1 else "default", "solutions": solutions}
            row.update({f"C++ {o}": statistics.median(times[o]) for o in ("fresh", "kept")})
            row["Python"] = statistics.median(times["python"])
            row["Python, out"] = statistics.median(times["python out"])
            row.update({f"ratio {o}": statistics.median(ratios[o]) for o in ("fresh", "kept", "out")})
            rows.append(row)
            print(f"  n = {n}, threads {threads}, {solutions}: Python / C++ {row['ratio fresh']:.3f} "
                  f"(fresh outputs), {row['ratio kept']:.3f} (kept); with out, / C++ kept "
                  f"{row['ratio out']:.3f}", file=sys.stderr, flush=True)
    return rows


def milliseconds(value):
    return f"{1e3 * value:.3g} ms" if value < 1 else f"{value:.3g} s"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--timing", default=os.path.join(here, "..", "..", "build", "python", "bandqr_sweep_timing"),
                        help="the C++ timing program (default: build/python/bandqr_sweep_timing)")
    parser.add_argument("--sizes", type=int, nargs="*", default=[80, 1000, 100000])
    parser.add_argument("--cpp-sizes", type=int, nargs="*", default=[1000, 100000])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--batch", type=int, default=5)
    args = parser.parse_args()

    print(f"bandqr {bandqr.__version__}, numpy {np.__version__}, {os.cpu_count()} cores; "
          f"{K} mu, lower bidiagonal (n+1)-by-n B\n")
    rows = alternatives(args.sizes)
    methods = ["sweep, 1 thread", "sweep", "lsqr", "normal equations", "SVD"]
    if rows:
        print("| n | " + " | ".join(methods) + " | lsqr / sweep (1 thread, default) | "
              "fastest alternative / sweep (1 thread, default) | rho, eta agree to |")
        print("|---" * (len(methods) + 4) + "|")
    for row in rows:
        fastest = min(row[m] for m in methods[2:] if m in row)
        cells = [milliseconds(row[m]) if m in row else "" for m in methods]
        print(f"| {row['n']} | " + " | ".join(cells) +
              f" | {row['lsqr'] / row['sweep, 1 thread']:.0f}x, {row['lsqr'] / row['sweep']:.0f}x"
              f" | {fastest / row['sweep, 1 thread']:.1f}x, {fastest / row['sweep']:.1f}x"
              f" | {row['largest relative difference']:.1e} |")
    print()
    if args.cpp_sizes:
        if not os.access(args.timing, os.X_OK):
            sys.exit(f"{args.timing}: not found; build it (cmake --build build) or give --timing")
        rows = against_cpp(args.timing, args.cpp_sizes, args.rounds, args.batch)
        print(f"the sweep from Python against C++, medians over {args.rounds} rounds of "
              f"{args.batch} calls each (C++ with fresh outputs each call, or kept):\n")
        print("| n | threads | solutions | C++, fresh | C++, kept | Python | Python, out kept | "
              "Python / C++ fresh | Python / C++ kept | Python with out / C++ kept |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for row in rows:
            print(f"| {row['n']} | {row['threads']} | {row['solutions']} | {milliseconds(row['C++ fresh'])} | "
                  f"{milliseconds(row['C++ kept'])} | {milliseconds(row['Python'])} | "
                  f"{milliseconds(row['Python, out'])} | {row['ratio fresh']:.3f} | {row['ratio kept']:.3f} | "
                  f"{row['ratio out']:.3f} |")


if __name__ == "__main__":
    main()
