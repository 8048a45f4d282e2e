#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""The sweep's and the hybrid's figures against their bounds and against
another build, measured in one run on this machine.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_goals.py [--baseline TREE]

TREE is the root of another checkout (today's main, say) built with the
default preset (its build/python, build/octave and toolbox/).  Lines:

  stream       STREAM's triad on every usable core (bandqr_stream_timing),
               the machine's memory bandwidth
  sweep        bandqr.tikhonov, 200 mu log-spaced over five decades, a
               lower B of random data, every solution returned in a new
               array: n = 10^6 and 10^5 on the default threads; the bytes
               the sweep moves (88 per column and lane of its batches, 8
               per column and mu for X) over its time, as a share of the
               stream bandwidth
  paths        one thread, AVX-512 against AVX2 (BANDQR_SIMD), n = 10^3 and
               10^5, with X in a new array ("all"), into the caller's array
               ("kept", out=X: no fresh pages) and without X ("none")
  baseline     the same calls in TREE's build, and ours with
               BANDQR_SIMD=avx2 against it (a machine without AVX-512)
  hybrid       Octave: bandqr_hybrid(A, b) with its defaults on
               bandqr_problem('tomography', N) (b with 1% noise), ours and
               TREE's, and whether the two gave the same x

Each figure is the median of 7 calls after one untimed call (5 for Octave),
each configuration in a process of its own; the two sides of a ratio run
alternately, three processes each, and the medians of those are compared.
The machine is shared, so compare ratios measured in the same run.  Nothing
here is a test.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


HERE = os.path.dirname(os.path.abspath(__file__))
OURS = os.path.dirname(os.path.dirname(HERE))
REPEATS = 7

SWEEP = r"""
import json, sys, time, statistics
import numpy as np
import bandqr
n, k, threads, solutions, repeats = json.loads(sys.argv[1])
rng = np.random.default_rng(7)
g = rng.uniform(0.5, 1.5, n); d = rng.uniform(0.0, 1.0, n); b = rng.uniform(-1.0, 1.0, n + 1)
mu = np.logspace(-4, 1, k)
kept = np.empty((n, k), order='F') if solutions == 'kept' else None
seconds = []
for r in range(repeats + 1):
    start = time.perf_counter()
    if kept is None:
        out = bandqr.tikhonov(g, d, b, mu, 'lower', solutions=solutions, threads=threads)
    else:
        out = bandqr.tikhonov(g, d, b, mu, 'lower', threads=threads, out=kept)
    elapsed = time.perf_counter() - start
    del out
    if r > 0:
        seconds.append(elapsed)
print(json.dumps(statistics.median(seconds)))
"""

HYBRID = r"""
addpath('{toolbox}'); addpath('{modules}');
P = bandqr_problem('tomography', {side});
b = P.b_exact + 0.01 * norm(P.b_exact) / sqrt(numel(P.b_exact)) * cos((1:numel(P.b_exact))' * 2.3);
x = bandqr_hybrid(P.A, b);
t = zeros(1, 5);
for r = 1:5
  tic; x = bandqr_hybrid(P.A, b); t(r) = toc;
end
bits = typecast(x, 'uint32');
printf('%.6f %d %u\n', median(t), numel(x), mod(sum(double(bits) .* (1:numel(bits))'), 2^31));
"""


def sweep_seconds(tree, n, k, threads, solutions, simd=None):
    env = dict(os.environ, PYTHONPATH=os.path.join(tree, "build", "python"))
    env.pop("BANDQR_SIMD", None)
    if simd:
        env["BANDQR_SIMD"] = simd
    result = subprocess.run([sys.executable, "-c", SWEEP, json.dumps([n, k, threads, solutions, REPEATS])],
                            env=env, check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def alternating(first, second, rounds=3):
    """Medians of first() and second() over `rounds` alternating calls."""
    a, b = [], []
    for _ in range(rounds):
        a.append(first())
        b.append(second())
    return statistics.median(a), statistics.median(b)


def hybrid_run(tree, side):
    script = HYBRID.format(toolbox=os.path.join(tree, "toolbox"), modules=os.path.join(tree, "build", "octave"),
                           side=side)
    result = subprocess.run(["octave-cli", "--norc", "--no-history", "--quiet", "--eval", script],
                            check=True, capture_output=True, text=True)
    seconds, size, checksum = result.stdout.split()[-3:]
    return float(seconds), int(size), checksum


def stream_bandwidth():
    program = os.path.join(OURS, "build", "python", "bandqr_stream_timing")
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    result = subprocess.run([program, str(cores), "5"], check=True, capture_output=True, text=True)
    return float(result.stdout.split()[0]), cores


def sweep_bytes(n, k, lanes):
    batches = -(-k // lanes)
    return 88.0 * n * batches * lanes + 8.0 * n * k


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", help="root of another checkout built with the default preset")
    parser.add_argument("--sides", type=int, nargs="*", default=[64, 96, 128],
                        help="image sides of the tomography problems (default 64 96 128)")
    args = parser.parse_args()

    triad, cores = stream_bandwidth()
    print(f"stream triad {triad * 1e-9:.1f} GB/s on {cores} threads")

    ours = {}
    for n in (10**6, 10**5):
        t = sweep_seconds(OURS, n, 200, 0, "all")
        ours[n] = t
        # Batches of 16 lanes on the default threads where 200 mu give
        # every core one (AVX-512's narrower batches, or AVX2's).
        moved = sweep_bytes(n, 200, 16)
        print(f"sweep n = {n:>7}, 200 mu, X, default threads: {t:.4f} s; "
              f"{moved * 1e-9:.1f} GB at {moved / t * 1e-9:.1f} GB/s, {100 * moved / t / triad:.0f}% of stream")

    for n in (10**3, 10**5):
        k = 1000 if n == 10**3 else 200
        for solutions in ("all", "kept", "none"):
            wide, narrow = alternating(lambda: sweep_seconds(OURS, n, k, 1, solutions, "avx512"),
                                       lambda: sweep_seconds(OURS, n, k, 1, solutions, "avx2"))
            print(f"paths n = {n:>6}, {k} mu, one thread, X {solutions:>4}: avx512 {wide:.4f} s, "
                  f"avx2 {narrow:.4f} s: {narrow / wide:.2f}x")

    if args.baseline:
        base = os.path.abspath(args.baseline)
        for n in (10**6, 10**5):
            before, avx2 = alternating(lambda: sweep_seconds(base, n, 200, 0, "all"),
                                       lambda: sweep_seconds(OURS, n, 200, 0, "all", "avx2"))
            print(f"baseline n = {n:>7}, 200 mu, X, default threads: {before:.4f} s; ours {ours[n]:.4f} s "
                  f"({before / ours[n]:.2f}x faster), ours with avx2 {avx2:.4f} s ({before / avx2:.2f}x)")
        for n in (10**3, 10**5):
            before, avx2 = alternating(lambda: sweep_seconds(base, n, 200, 1, "all"),
                                       lambda: sweep_seconds(OURS, n, 200, 1, "all", "avx2"))
            print(f"baseline n = {n:>7}, 200 mu, X, one thread: {before:.4f} s; ours with avx2 {avx2:.4f} s "
                  f"({before / avx2:.2f}x)")

    for side in args.sides:
        if args.baseline:
            runs = [(hybrid_run(OURS, side), hybrid_run(os.path.abspath(args.baseline), side)) for _ in range(3)]
            seconds = statistics.median(r[0][0] for r in runs)
            before = statistics.median(r[1][0] for r in runs)
            _, size, checksum = runs[0][0]
            base_checksum = runs[0][1][2]
        else:
            seconds, size, checksum = hybrid_run(OURS, side)
        line = f"hybrid tomography {side}x{side} ({size} unknowns), Octave defaults: {seconds:.3f} s"
        if args.baseline:
            same = "the same x" if checksum == base_checksum else "a different x"
            line += f"; baseline {before:.3f} s ({before / seconds:.2f}x faster), {same}"
        print(line)


if __name__ == "__main__":
    main()
