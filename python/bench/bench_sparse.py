# SPDX-License-Identifier: BSD-3-Clause
"""bandqr.sparse against the oracle of an exact solver, the l2 hybrid and the
solver's own time.

Twelve problems of edges, spikes and stars (below), each at three noise
levels (white noise of 0.1%, 1% and 5% of ||b_exact||, fixed seeds):

    error    ||x - x_true||/||x_true|| of bandqr.sparse with its defaults
             (the parameter chosen by itself), against
    oracle   the smallest error over lambda of the reference solver
             (sparse_reference: Chambolle-Pock for TV, FISTA for l1 and
             x >= 0, iterated to a relative change of 1e-9), lambda on a
             log grid around the automatic one refined by golden section;
    l2       the error of bandqr.hybrid(A, b), the l2 default;
    time     of bandqr.sparse against the l2 hybrid's, and against the
             reference run at the automatic lambda from zero until its
             objective is within the accuracy bandqr.sparse's x reaches.

Also, for the nonnegative cases, min(x) and the KKT residual at the
returned lambda.  Timings are medians of three runs, each case in its own
process (--jobs N at once, default 6; BLAS on one thread each), the ratios
measured in the same process.  Usage:

    PYTHONPATH=<staged package> python3 bench_sparse.py [--quick] [--jobs N]
"""
import os
import sys
import time
import warnings
from multiprocessing import Pool

for _v in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_v, "1")

import numpy as np                                          # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import bandqr                                              # noqa: E402
from sparse_reference import chambolle_pock, fista, gradient_matrix, objective  # noqa: E402


def blur_1d(n, sigma):
    t = (np.arange(n) + 0.5) / n
    return np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * (sigma / n) ** 2)) / (np.sqrt(2 * np.pi) * sigma), t


def blur_2d(r, sigma):
    k = np.arange(r)
    G = np.exp(-(k[:, None] - k[None, :]) ** 2 / (2 * sigma ** 2))
    G /= G.sum(axis=1, keepdims=True).max()
    return np.kron(G, G)


def image(r, kind):
    c = (np.arange(r) + 0.5) / r
    x, y = np.meshgrid(c, 1 - c)
    X = 0.5 * ((x - 0.45) ** 2 + (y - 0.5) ** 2 <= 0.33 ** 2)
    X[(x >= 0.3) & (x <= 0.55) & (y >= 0.35) & (y <= 0.6)] = 1
    if kind == 2:
        X = np.zeros((r, r))
        X[(x > 0.1) & (x < 0.5) & (y > 0.2) & (y < 0.8)] = 1
        X[(x - 0.7) ** 2 + (y - 0.4) ** 2 < 0.15 ** 2] = 0.6
    return X.ravel(order="F")


def problems():
    """(name, A, x_true, penalty, options of sparse and of the reference)."""
    rng = np.random.default_rng(26)
    out = []
    for n, sigma, pieces in ((200, 4, 4), (200, 8, 6), (300, 5, 8), (150, 3, 3)):
        A, t = blur_1d(n, sigma)
        jumps = np.sort(rng.choice(np.arange(10, n - 10), pieces, replace=False))
        x = np.zeros(n)
        for j in jumps:
            x[j:] += rng.uniform(-1, 1)
        out.append((f"tv 1-D, n={n}, sigma={sigma}", A, x, "tv", {}, {}))
    for r, sigma, kind in ((24, 1.5, 1), (24, 2.0, 2)):
        out.append((f"tv 2-D {r}x{r} phantom {kind}, sigma={sigma}", blur_2d(r, sigma), image(r, kind), "tv",
                    {"imagesize": (r, r)}, {"imagesize": (r, r)}))
    for n, sigma, count in ((200, 3, 10), (300, 4, 12)):
        A, _ = blur_1d(n, sigma)
        x = np.zeros(n)
        where = rng.choice(n, count, replace=False)
        x[where] = (0.5 + rng.uniform(size=count)) * rng.choice([-1, 1], count)
        out.append((f"l1 spikes n={n}, sigma={sigma}, {count} spikes", A, x, "l1", {}, {}))
    for n, sigma, count in ((200, 2, 15), (300, 3, 20)):
        A, _ = blur_1d(n, sigma)
        x = np.zeros(n)
        x[rng.choice(n, count, replace=False)] = 1 + 9 * rng.uniform(size=count) ** 2
        out.append((f"l1+ stars 1-D n={n}, sigma={sigma}", A, x, "l1", {"nonnegative": True},
                    {"nonnegative": True}))
    for r, sigma, count in ((24, 1.0, 12), (24, 1.5, 20)):
        A = blur_2d(r, sigma)
        x = np.zeros(r * r)
        x[rng.choice(r * r, count, replace=False)] = 1 + 9 * rng.uniform(size=count) ** 2
        out.append((f"l1+ stars 2-D {r}x{r}, sigma={sigma}", A, x, "l1", {"nonnegative": True},
                    {"nonnegative": True}))
    return out


def solve_reference(A, b, penalty, lam, opts, x0=None, tol=1e-9, maxit=20000):
    if penalty == "tv":
        size = opts.get("imagesize")
        D = gradient_matrix(A.shape[1], size)
        return chambolle_pock(A, b, lam, D, size is not None, opts.get("nonnegative", False), x0, tol, maxit)
    return fista(A, b, penalty, lam, opts.get("nonnegative", False), x0, tol, maxit)


def oracle(A, b, x_true, penalty, lam0, opts):
    """The smallest error over lambda of the reference: a grid of factors
    around lam0, then golden section in log lambda around the best."""
    err = lambda x: np.linalg.norm(x - x_true) / np.linalg.norm(x_true)
    cache = {}

    def at(logl, x0=None):
        if logl not in cache:
            cache[logl] = solve_reference(A, b, penalty, 10 ** logl, opts, x0)
        return err(cache[logl])

    grid = np.log10(lam0) + np.arange(-2, 2.01, 0.5)
    values = []
    for g in grid:                       # warm started from the last grid point
        x0 = cache[max(cache)] if cache else None
        values.append(at(g, x0))
    i = int(np.argmin(values))
    lo, hi = grid[max(i - 1, 0)], grid[min(i + 1, len(grid) - 1)]
    g = (np.sqrt(5) - 1) / 2
    a, c = hi - g * (hi - lo), lo + g * (hi - lo)
    fa, fc = at(a), at(c)
    for _ in range(6):
        if fa < fc:
            hi, c, fc = c, a, fa
            a = hi - g * (hi - lo)
            fa = at(a)
        else:
            lo, a, fa = a, c, fc
            c = lo + g * (hi - lo)
            fc = at(c)
    best = min(cache, key=lambda k: err(cache[k]))
    return err(cache[best]), 10 ** best


def timed(f, repeats=3):
    times, value = [], None
    for _ in range(repeats):
        t0 = time.perf_counter()
        value = f()
        times.append(time.perf_counter() - t0)
    return value, float(np.median(times))


def reference_time_to(A, b, penalty, lam, opts, target, maxit=50000):
    """Seconds the reference takes from zero until its objective is at most
    target (checked every 10 iterations, the checks' cost left out), and
    whether it got there: if not within maxit, the seconds spent, a lower
    bound."""
    size = opts.get("imagesize")
    D = gradient_matrix(A.shape[1], size) if penalty == "tv" else None
    elapsed, x, it = 0.0, None, 0
    step = 10
    while it < maxit:
        t0 = time.perf_counter()
        x = solve_reference(A, b, penalty, lam, opts, x, tol=0, maxit=step) if x is not None else \
            solve_reference(A, b, penalty, lam, opts, None, tol=0, maxit=step)
        elapsed += time.perf_counter() - t0
        it += step
        if objective(A, b, x, penalty, lam, D, size is not None) <= target:
            return elapsed, True
        step = min(2 * step, 2000)
    return elapsed, False


def run_case(args):
    c, level = args
    warnings.simplefilter("ignore", bandqr.ChoiceWarning)
    name, A, x_true, penalty, opts, ropts = problems()[c]
    rng = np.random.default_rng(1000 * c + int(1e4 * level))
    b_exact = A @ x_true
    e = rng.standard_normal(b_exact.size)
    b = b_exact + level * np.linalg.norm(b_exact) * e / np.linalg.norm(e)
    (x, lam, info), t_sparse = timed(lambda: bandqr.sparse(A, b, penalty, xtrue=x_true, **opts))
    (xl2, _, _), t_l2 = timed(lambda: bandqr.hybrid(A, b))
    error = info.error[-1]
    l2 = np.linalg.norm(xl2 - x_true) / np.linalg.norm(x_true)
    best, lam_best = oracle(A, b, x_true, penalty, max(lam, 1e-12), ropts)
    # The objective accuracy the returned x reaches at its lambda, and the
    # reference's time to reach it from zero.
    size = opts.get("imagesize")
    D = gradient_matrix(A.shape[1], size) if penalty == "tv" else None
    tight = solve_reference(A, b, penalty, lam, ropts, x, tol=1e-11, maxit=50000)
    f_star = objective(A, b, tight, penalty, lam, D, size is not None)
    f_x = objective(A, b, x, penalty, lam, D, size is not None)
    accuracy = max((f_x - f_star) / f_star, 1e-12)
    exact = np.linalg.norm(tight - x_true) / np.linalg.norm(x_true)
    # The outer iteration alone: bandqr.sparse at the oracle's lambda.
    x_fixed = bandqr.sparse(A, b, penalty, lambda_=lam_best, **opts).x
    fixed = np.linalg.norm(x_fixed - x_true) / np.linalg.norm(x_true)
    t_ref, reached = reference_time_to(A, b, penalty, lam, ropts, f_star * (1 + accuracy))
    nonneg = opts.get("nonnegative", False)
    return dict(name=name, level=level, error=error, oracle=best, lam=lam, lam_best=lam_best, l2=l2,
                ratio=error / best, exact=exact, fixed=fixed, gain=1 - error / l2, t=t_sparse, t_l2=t_l2, t_ref=t_ref,
                reached=reached, accuracy=accuracy,
                minx=float(x.min()) if nonneg else float("nan"), kkt=info.kkt if nonneg else float("nan"),
                outer=info.outer, penalty=penalty + ("+" if nonneg else ""))


def main():
    quick = "--quick" in sys.argv
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 6
    levels = (1e-3, 1e-2, 5e-2)
    count = len(problems())
    cases = [(c, level) for c in range(count) for level in levels]
    if "--cases" in sys.argv:
        chosen = [int(v) for v in sys.argv[sys.argv.index("--cases") + 1].split(",")]
        cases = [(c, level) for c in chosen for level in levels]
    if quick:
        cases = [(c, 1e-2) for c in range(0, count, 4)]
    print(f"{'problem':44s} {'noise':>6s} {'error':>8s} {'oracle':>8s} {'ratio':>6s} {'l2':>8s} "
          f"{'vs l2':>6s} {'fix/or':>6s} {'x*/or':>6s} {'lam/or':>7s} {'outer':>5s} {'t/t_l2':>7s} {'t_ref/t':>8s} "
          f"{'obj acc':>8s} {'min x':>8s} {'KKT':>8s}")
    rows = []
    with Pool(jobs) as pool:
        for row in pool.imap(run_case, cases):
            rows.append(row)
            print(f"{row['name']:44s} {row['level']:6.0e} {row['error']:8.4f} {row['oracle']:8.4f} "
                  f"{row['ratio']:6.2f} {row['l2']:8.4f} {100 * row['gain']:5.0f}% "
                  f"{row['fixed'] / row['oracle']:6.2f} {row['exact'] / row['oracle']:6.2f} "
                  f"{row['lam'] / row['lam_best']:7.2f} {row['outer']:5d} "
                  f"{row['t'] / row['t_l2']:7.1f} {'>' if not row['reached'] else ' '}{row['t_ref'] / row['t']:7.1f} "
                  f"{row['accuracy']:8.1e} "
                  f"{row['minx']:8.1e} {row['kkt']:8.1e}", flush=True)
    summary(rows)


def summary(rows):
    print()
    for label, select in (("tv", lambda r: r["penalty"].startswith("tv")),
                          ("tv, 2-D phantoms", lambda r: "phantom" in r["name"]),
                          ("l1 and l1+", lambda r: r["penalty"].startswith("l1"))):
        chosen = [r for r in rows if select(r)]
        if not chosen:
            continue
        ratios = np.array([r["ratio"] for r in chosen])
        print(f"{label}: {len(chosen)} cases; error/oracle median {np.median(ratios):.3f}, worst "
              f"{ratios.max():.3f}; within 1.1x {np.mean(ratios <= 1.1):.0%}, 1.2x {np.mean(ratios <= 1.2):.0%}, "
              f"1.5x {np.mean(ratios <= 1.5):.0%}")
        fixed = np.array([r["fixed"] / r["oracle"] for r in chosen])
        exact = np.array([r["exact"] / r["oracle"] for r in chosen])
        print(f"    at the oracle's lambda, sparse's error/oracle: median {np.median(fixed):.3f}, worst "
              f"{fixed.max():.3f}; the exact minimiser at sparse's lambda/oracle: median {np.median(exact):.3f}, "
              f"worst {exact.max():.3f}, within 1.2x {np.mean(exact <= 1.2):.0%}")
        gains = np.array([r["gain"] for r in chosen])
        print(f"    error below the l2 default's: median {100 * np.median(gains):.0f}%, fewest "
              f"{100 * gains.min():.0f}%, cases >= 30% lower {np.mean(gains >= 0.3):.0%}")
    t_ratio = np.array([r["t"] / r["t_l2"] for r in rows])
    ref_ratio = np.array([r["t_ref"] / r["t"] for r in rows])
    print(f"time against the l2 hybrid: median {np.median(t_ratio):.1f}x, worst {t_ratio.max():.1f}x, "
          f"cases <= 10x {np.mean(t_ratio <= 10):.0%}")
    unreached = sum(not r["reached"] for r in rows)
    print(f"reference's time to the same objective accuracy against sparse's: median {np.median(ref_ratio):.1f}x, "
          f"fewest {np.min(ref_ratio):.1f}x, cases >= 5x {np.mean(ref_ratio >= 5):.0%} ({unreached} cases where the "
          f"reference did not get there in 50000 iterations: the time spent, a lower bound, '>')")
    nonneg = [r for r in rows if r["penalty"].endswith("+")]
    if nonneg:
        print(f"x >= 0: min(x) over the nonnegative cases {min(r['minx'] for r in nonneg):.1e}; KKT residual "
              f"median {np.median([r['kkt'] for r in nonneg]):.1e}, worst {max(r['kkt'] for r in nonneg):.1e}")


if __name__ == "__main__":
    main()
