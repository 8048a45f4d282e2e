#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""How good bandqr.hybrid's answers are: the error against the best Tikhonov can do.

    /usr/bin/python3 python/bench/bench_quality.py [--quick] [--jobs N]
        [--filter REGEX] [--methods a,b,...] [--levels 1e-3,1e-2]
        [--seeds 1,2] [--variant SEED] [--save FILE.mat|.npz] [--json FILE]
        [--baseline FILE] [--octave]

The problems are quality_problems.py's (their formulas are there, once;
the toolbox's bandqr_benchQuality reads what --save writes).  For every
case, noise level (0.1 %, 1 %, 5 %) and seed (1, 2) each method runs on the
same b, and its error ||x - x_true||/||x_true|| is divided by the oracle's,
the least error over mu of Tikhonov on the whole A (by SVD, FFT or
Kronecker SVDs):

  default          bandqr.hybrid(A, b): weighted GCV, its own stop
  gcv              method 'gcv'
  discrepancy      method 'discrepancy', noise the true noise norm
  lcurve           method 'lcurve'
  optimal          method 'optimal', xtrue the true solution
  lsqr             LSQR's best iterate over at most 300 iterations (Golub-
                   Kahan with full reorthogonalisation, the LSQR solution of
                   each step from the QR factorisation of B_j; x_true picks
                   the iterate)
  tik-dp, tik-gcv  Tikhonov on the whole A with the discrepancy principle's
                   mu (tau = 1, the true noise norm) and GCV's mu
and, on the smooth 1-D cases (case.orders: not where x_true is nearly in
the null space of L), against the general-form oracle (the least error
over mu of min ||A x - b||^2 + mu^2 ||L x||^2 on the whole A, L the first
or second differences; 'optimal' takes no L):
  default-L1, gcv-L1, discrepancy-L1, lcurve-L1   with L='derivative1'
  tik-dp-L1, tik-gcv-L1                           on the whole A
and the same with -L2 and 'derivative2'.

Per method it prints the median of error/oracle, the worst, the counts
within 1.1x, 1.25x and 1.5x, the median ratio of the step of least error
along each run (every hybrid run is given xtrue, which changes nothing in
it but gives info.error), the same by kind of problem (1-D integral
equations, blurs, tomography, the toolbox's), and the ten worst runs
(case, noise, seed, ratio, steps, the step returned, the step of least
error and its ratio, the stop).  --octave saves the data
(to --save, or a temporary .mat), runs bandqr_benchQuality on it in
octave --no-gui (--jobs processes, each on a share of the cases), prints
the same tables of Octave's runs, and lists the runs where the hosts
differ in steps, the step returned or the stop.  --json writes every
run's record; --baseline reads such a file of an earlier run (of other
rules, say) and prints, per method, its median, worst and count within
1.25x against this run's, on the runs both have, and how many runs got
better or worse by more than 5 %.  --variant SEED replaces the 36 fixed
problems by 36 of the same kinds with parameters drawn from that seed
(quality_problems.variants), for judging rules on problems they were not
tuned on.  The cases run in --jobs processes (default
4), each case's noise levels and seeds in one.  bandqr is imported from
the build tree (build/python; BANDQR_PYTHON names another), as the tests
do after cmake --workflow --preset default.  Nothing here is a test: it
measures today's rules.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import warnings

for _v in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_v, "1")

import numpy as np                                   # noqa: E402
import scipy.io                                      # noqa: E402
import scipy.sparse as sp                            # noqa: E402
from scipy.linalg import solve_banded                # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.environ.get("BANDQR_PYTHON", os.path.join(ROOT, "build", "python")))

import bandqr                                        # noqa: E402
import quality_problems as qp                        # noqa: E402

STANDARD = ("default", "gcv", "discrepancy", "lcurve", "optimal", "lsqr", "tik-dp", "tik-gcv")
GENERAL = tuple(f"{m}-L{o}" for o in (1, 2) for m in ("default", "gcv", "discrepancy", "lcurve", "tik-dp", "tik-gcv"))
METHODS = STANDARD + GENERAL
HYBRID = {"default": {}, "gcv": {"method": "gcv"}, "discrepancy": {"method": "discrepancy"},
          "lcurve": {"method": "lcurve"}, "optimal": {"method": "optimal"}}
LSQR_STEPS = 300
QUICK = ("gauss0.03-pwc", "abel-smooth2", "weaksing0.5", "stieltjes-smooth", "gaussian1.5-zero", "motion9-0-periodic",
         "tomo-90angles", "problem-shaw", "problem-tomography")


def hybrid_options(method, noise, x_true):
    """bandqr.hybrid's keyword options for a method's name."""
    base, _, order = method.partition("-L")
    options = dict(HYBRID[base])
    if base == "discrepancy":
        options["noise"] = noise
    # xtrue gives every step's error (info.error) and changes nothing in the run
    options["xtrue"] = x_true
    if order:
        options["L"] = f"derivative{order}"
    return options


def lsqr_best(A, b, x_true, steps=LSQR_STEPS):
    """(error, j): LSQR's iterate of least error among the first steps.

    Golub-Kahan bidiagonalisation with full reorthogonalisation, A V_j =
    U_(j+1) B_j (B_j lower bidiagonal, alpha_1..alpha_j on its diagonal,
    beta_2..beta_(j+1) below); the j-th iterate is V_j y_j, y_j = argmin
    ||B_j y - beta_1 e_1||, from the QR factorisation of B_j by rotations
    (Paige and Saunders 1982): R_j upper bidiagonal (rho on the diagonal,
    theta above) and f_j; its error is sqrt(||y_j - V_j^T x||^2 + ||x||^2 -
    ||V_j^T x||^2)/||x||, V_j orthonormal."""
    m, n = A.shape
    steps = min(steps, m, n)
    matvec = A.matvec if hasattr(A, "matvec") else (lambda v: A @ v)
    rmatvec = A.rmatvec if hasattr(A, "rmatvec") else (lambda u: A.T @ u)
    U = np.zeros((m, steps + 1))
    V = np.zeros((n, steps))
    beta = float(np.linalg.norm(b))
    U[:, 0] = b / beta
    xx = float(x_true @ x_true)
    rho, theta, f, z = [], [], [], []
    phibar, c, s = beta, 1.0, 0.0
    best = (math.inf, 0)
    for j in range(steps):
        v = rmatvec(U[:, j]) - (beta * V[:, j - 1] if j else 0)
        v -= V[:, :j] @ (V[:, :j].T @ v)
        alpha = float(np.linalg.norm(v))
        if j == 0:
            alpha1 = alpha
        if alpha == 0 or alpha <= 1e-13 * alpha1:       # a breakdown: the Krylov space is invariant
            break
        V[:, j] = v / alpha
        u = matvec(V[:, j]) - alpha * U[:, j]
        u -= U[:, :j + 1] @ (U[:, :j + 1].T @ u)
        beta = float(np.linalg.norm(u))
        U[:, j + 1] = u / beta if beta > 0 else 0
        if j:
            theta.append(s * alpha)
            rhobar = -c * alpha
        else:
            rhobar = alpha
        r = math.hypot(rhobar, beta)
        c, s = rhobar / r, beta / r
        rho.append(r)
        f.append(c * phibar)
        phibar = s * phibar
        z.append(float(V[:, j] @ x_true))
        ab = np.zeros((2, j + 1))
        ab[0, 1:] = theta
        ab[1] = rho
        y = solve_banded((0, 1), ab, np.array(f))
        zz = np.array(z)
        err = math.sqrt(max(float(np.sum((y - zz) ** 2)) + xx - float(zz @ zz), 0.0) / xx)
        if err < best[0]:
            best = (err, j + 1)
        if beta <= 0:
            break
    return best


def run_instance(case, inst, methods):
    """The runs of one case at one noise level and seed: a list of dicts."""
    A, b, x = case.A, inst.b, case.x_true
    xn = np.linalg.norm(x)
    out = []
    for method in methods:
        general = "-L" in method
        order = int(method[-1]) if general else 0
        if general and order not in case.orders:
            continue
        oracle, dp, gcv = inst.general(order) if general else (inst.oracle, inst.dp, inst.gcv)
        row = {"case": case.name, "kind": case.kind, "form": form_of(case), "level": inst.level, "seed": inst.seed, "method": method,
               "oracle": oracle[1], "oracleMu": oracle[0], "steps": 0, "best": 0, "stop": "", "mu": math.nan,
               "leastStep": 0, "leastRatio": math.nan, "warnings": "", "seconds": 0.0}
        t = time.perf_counter()
        if method.startswith("tik-"):
            mu, err = (dp if method.startswith("tik-dp") else gcv)[:2]
            row.update(mu=mu, stop="whole")
        elif method == "lsqr":
            err, k = lsqr_best(A, b, x)
            row.update(steps=k, best=k, stop="best", mu=0.0, leastStep=k, leastRatio=err / oracle[1])
        else:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                try:
                    xs, mu, info = bandqr.hybrid(A, b, **hybrid_options(method, inst.noise, x))
                    err = float(np.linalg.norm(xs - x) / xn)
                    row.update(steps=int(info.steps), best=(int(info.best) + 1 if info.best is not None else 0),
                               stop=str(info.stop), mu=float(mu))
                    if info.steps:
                        e = np.asarray(info.error, dtype=float)
                        row.update(leastStep=int(np.argmin(e)) + 1, leastRatio=float(e.min() / oracle[1]))
                except (ValueError, TypeError) as e:
                    err = math.nan
                    row.update(stop="error: " + str(e).splitlines()[0][:80])
            row["warnings"] = ",".join(sorted({w.category.__name__ for w in caught}))
        row["seconds"] = time.perf_counter() - t
        row["error"] = float(err)
        row["ratio"] = float(err / oracle[1]) if oracle[1] > 0 else math.nan
        out.append(row)
    return out


_CASES = None
_VARIANT = None


def _cases():
    global _CASES
    if _CASES is None:
        _CASES = {c.name: c for c in qp.cases(variant=_VARIANT)}
    return _CASES


def run_case(task):
    name, levels, seeds, methods, keep = task
    case = _cases()[name]
    rows, instances = [], []
    for level in levels:
        for seed in seeds:
            inst = qp.instance(case, level, seed)
            rows += run_instance(case, inst, methods)
            if keep:
                instances.append(instance_record(case, inst, methods))
    return name, rows, instances


def instance_record(case, inst, methods):
    rec = {"level": inst.level, "seed": inst.seed, "b": inst.b, "noise": inst.noise,
           "oracle": np.array(inst.oracle), "dp": np.array(inst.dp[:2]), "gcv": np.array(inst.gcv)}
    for order in (1, 2):
        if order in case.orders:
            o, d, g = inst.general(order)
            rec[f"oracleL{order}"] = np.array(o)
            rec[f"dpL{order}"] = np.array(d[:2])
            rec[f"gcvL{order}"] = np.array(g)
    return rec


def form_of(case):
    A = case.A
    if isinstance(A, np.ndarray):
        return "dense"
    if sp.issparse(A):
        return "sparse"
    return "fft" if "eigenvalues" in case.meta else "kronecker"


def case_record(case):
    """A case as another host can rebuild it: form 'dense', 'sparse',
    'kronecker' (K1, K2: A vec(X) = vec(K1 X K2')) or 'fft' (psf, the PSF
    centred at its middle; periodic boundary)."""
    rec = {"name": case.name, "kind": case.kind, "m": case.shape[0], "n": case.shape[1],
           "orders": np.array(case.orders, dtype=float),
           "x_true": case.x_true, "b_exact": case.b_exact}
    form = form_of(case)
    if form == "dense":
        rec.update(form=form, A=case.A)
    elif form == "sparse":
        rec.update(form=form, A=sp.csc_matrix(case.A))
    elif form == "fft":
        rec.update(form=form, psf=case.meta["psf"], side=case.meta["side"])
    else:
        rec.update(form=form, K1=case.meta["K1"], K2=case.meta["K2"], side=case.meta["side"])
    return rec


def save(path, cases, instances, rows):
    records = []
    for case in cases:
        rec = case_record(case)
        inst = instances.get(case.name, [])
        rec["levels"] = np.array([i["level"] for i in inst])
        rec["seeds"] = np.array([i["seed"] for i in inst], dtype=float)
        rec["noises"] = np.array([i["noise"] for i in inst])
        rec["B"] = np.column_stack([i["b"] for i in inst]) if inst else np.zeros((case.shape[0], 0))
        for key in ("oracle", "dp", "gcv", "oracleL1", "dpL1", "gcvL1", "oracleL2", "dpL2", "gcvL2"):
            if inst and key in inst[0]:
                rec[key] = np.vstack([i[key] for i in inst])       # a row per run: mu, error
        records.append(rec)
    if path.endswith(".npz"):
        flat = {}
        for i, rec in enumerate(records):
            for key, value in rec.items():
                flat[f"case{i:03d}_{key}"] = value.toarray() if sp.issparse(value) else value
        np.savez_compressed(path, results=json.dumps(rows), **flat)
        return
    cell = np.empty(len(records), dtype=object)
    for i, rec in enumerate(records):
        cell[i] = rec
    columns = {key: np.array([r[key] for r in rows], dtype=object if isinstance(rows[0][key], str) else float)
               for key in rows[0]} if rows else {}
    scipy.io.savemat(path, {"cases": cell, "results": columns, "methods": np.array(sorted({r["method"] for r in rows}),
                                                                                  dtype=object)},
                     do_compression=True, oned_as="column")


# ------------------------------------------------------------------ the tables

def summary(rows, methods, title="Python"):
    lines = [f"{title}: error / oracle per method (oracle: the least error over mu of Tikhonov on the whole A; "
             "-L1/-L2 against the general-form oracle)",
             "(least: the median over the runs of the ratio of the step of least error along each run)",
             f"{'method':16s} {'runs':>5s} {'median':>8s} {'worst':>8s} {'<=1.1x':>7s} {'<=1.25x':>8s} {'<=1.5x':>7s}"
             f" {'least':>7s}"]
    worst = []
    for method in methods:
        r = [row for row in rows if row["method"] == method]
        if not r:
            continue
        ratio = np.array([row["ratio"] for row in r])
        ok = np.isfinite(ratio)
        q = np.where(ok, ratio, np.inf)
        least = np.array([row["leastRatio"] for row in r], dtype=float)
        least = f"{np.median(least[np.isfinite(least)]):7.4g}" if np.isfinite(least).any() else f"{'':7s}"
        lines.append(f"{method:16s} {len(r):5d} {np.median(q):8.4g} {q.max():8.3g} {np.sum(q <= 1.1):7d} "
                     f"{np.sum(q <= 1.25):8d} {np.sum(q <= 1.5):7d} {least}"
                     + (f"  ({np.sum(~ok)} failed)" if not ok.all() else ""))
        order = np.argsort(-q, kind="stable")[:10]
        worst.append(f"\n{method}: the ten worst runs (best: the step returned; least: the step of least error "
                     "and its ratio)\n"
                     f"  {'case':40s} {'noise':>6s} {'seed':>4s} {'ratio':>7s} {'steps':>5s} {'best':>5s} "
                     f"{'least':>5s} {'ratio':>7s}  stop")
        for i in order:
            row = r[i]
            worst.append(f"  {row['case']:40s} {row['level']:6.3g} {row['seed']:4d} {q[i]:7.4g} {row['steps']:5d} "
                         f"{row['best']:5d} {row['leastStep']:5d} {row['leastRatio']:7.4g}  {row['stop']}")
    kinds = sorted({row["kind"] for row in rows})
    lines += ["", "By kind: median / worst / within 1.25x of runs",
              f"{'method':16s} " + " ".join(f"{k:>24s}" for k in kinds)]
    for method in methods:
        cells = []
        for k in kinds:
            q = np.array([row["ratio"] for row in rows if row["method"] == method and row["kind"] == k])
            q = np.where(np.isfinite(q), q, np.inf)
            cells.append(f"{np.median(q):.3g} / {q.max():.3g} / {np.sum(q <= 1.25)}:{q.size}" if q.size else "")
        if any(cells):
            lines.append(f"{method:16s} " + " ".join(f"{c:>24s}" for c in cells))
    return "\n".join(lines + worst)


def compare_hosts(rows, octave_rows):
    """The runs where Octave and Python differ in steps, the step returned or the stop."""
    key = lambda r: (r["case"], round(float(r["level"]), 12), int(r["seed"]), r["method"])
    theirs = {key(r): r for r in octave_rows}
    differ, compared = [], 0
    for r in rows:
        o = theirs.get(key(r))
        if o is None or r["method"].startswith("tik-") or r["method"] == "lsqr":
            continue
        compared += 1
        if (int(o["steps"]), int(o["best"]), str(o["stop"])) != (r["steps"], r["best"], r["stop"]):
            differ.append((r, o))
    forms = sorted({r["form"] for r in rows})
    counts = ", ".join(f"{sum(r['form'] == f for r, _ in differ)} of {sum(r['form'] == f for r in rows if r['method'] != 'lsqr' and not r['method'].startswith('tik-'))} {f}"
                       for f in forms)
    lines = [f"\nThe hosts differ in {len(differ)} of {compared} runs (steps, step returned, stop): {counts}",
             "(each host forms A's products itself, by its BLAS, sparse code or FFTs)"]
    if differ:
        lines.append(f"  {'case':40s} {'form':9s} {'noise':>6s} {'seed':>4s} {'method':14s} {'Python':>22s} {'Octave':>22s}"
                     f" {'ratio Py':>8s} {'ratio Oct':>9s}")
        for r, o in differ:
            lines.append(f"  {r['case']:40s} {r['form']:9s} {r['level']:6.3g} {r['seed']:4d} {r['method']:14s} "
                         f"{'%d/%d %s' % (r['steps'], r['best'], r['stop']):>22s} "
                         f"{'%d/%d %s' % (int(o['steps']), int(o['best']), o['stop']):>22s} "
                         f"{r['ratio']:8.3f} {float(o['ratio']):9.3f}")
    return "\n".join(lines)


def compare_baseline(rows, baseline, methods):
    """Per method, the figures of a saved --json run against this one's, on
    the runs both have, and how many runs moved by more than 5 %."""
    key = lambda r: (r["case"], round(float(r["level"]), 12), int(r["seed"]), r["method"])
    before = {key(r): r for r in baseline}
    lines = ["\nAgainst the baseline (its runs that this run has too): median, worst, within 1.25x; "
             "runs better / worse by more than 5 %",
             f"{'method':16s} {'runs':>5s} {'median':>17s} {'worst':>19s} {'<=1.25x':>11s} {'better':>7s} {'worse':>6s}"]
    for method in methods:
        pairs = [(before[key(r)]["ratio"], r["ratio"]) for r in rows if r["method"] == method and key(r) in before]
        if not pairs:
            continue
        q = np.nan_to_num(np.array(pairs, dtype=float), nan=np.inf)
        old, new = q[:, 0], q[:, 1]
        lines.append(f"{method:16s} {len(q):5d} {np.median(old):7.4g} -> {np.median(new):<7.4g} "
                     f"{old.max():8.3g} -> {new.max():<8.3g} {np.sum(old <= 1.25):4d} -> {np.sum(new <= 1.25):<4d} "
                     f"{np.sum(new < old / 1.05):7d} {np.sum(new > old * 1.05):6d}")
    return "\n".join(lines)


def run_octave(path, methods, names, jobs, octave="octave"):
    """Run bandqr_benchQuality on the saved file in jobs Octave processes,
    each on a share of the cases names; its rows as dicts, and seconds."""
    modules = os.environ.get("BANDQR_OCTAVE_DIR", os.path.join(ROOT, "build", "octave"))
    # The build's toolbox folder holds the benchmarks (bench/toolbox/ and
    # the toolbox, staged by the default build).
    toolbox = os.environ.get("BANDQR_TOOLBOX_DIR", os.path.join(ROOT, "build", "toolbox"))
    listed = ", ".join(f"'{m}'" for m in methods if m != "lsqr")
    shares = [names[i::jobs] for i in range(min(jobs, len(names)))]
    started = time.time()
    with tempfile.TemporaryDirectory() as tmp:
        procs = []
        for i, share in enumerate(shares):
            out = os.path.join(tmp, f"octave{i}.mat")
            pattern = "^(" + "|".join(re.escape(n) for n in share) + ")$"
            code = (f"addpath('{toolbox}'); addpath('{modules}'); "
                    f"bandqr_benchQuality('{path}', 'methods', {{{listed}}}, 'filter', '{pattern}', "
                    f"'quiet', true, 'save', '{out}');")
            procs.append((out, subprocess.Popen([octave, "--no-gui", "--norc", "--quiet", "--eval", code],
                                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)))
        rows = []
        for out, proc in procs:
            stdout, stderr = proc.communicate()
            if proc.returncode != 0 or not os.path.exists(out):
                raise RuntimeError("octave failed:\n" + stdout[-3000:] + stderr[-3000:])
            rows += octave_rows(out)
    return rows, time.time() - started


def octave_rows(path):
    """The rows bandqr_benchQuality saved (its results, a struct of columns)."""
    R = scipy.io.loadmat(path, squeeze_me=True, chars_as_strings=True)["results"]
    columns = {k: np.atleast_1d(R[k].item()) for k in R.dtype.names}
    rows = []
    for i in range(columns["case"].size):
        row = {}
        for k, v in columns.items():
            value = v[i]
            if k in ("steps", "best", "seed", "leastStep"):
                row[k] = int(value)
            elif isinstance(value, str):
                row[k] = value
            elif np.ndim(value) == 0:
                row[k] = float(value)
            else:
                row[k] = ""          # an empty text, loaded as an empty array
        rows.append(row)
    return rows


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0], formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--quick", action="store_true", help="a subset of the cases, 1%% noise and one seed")
    p.add_argument("--filter", help="only the cases whose name matches this regular expression")
    p.add_argument("--methods", help="a comma-separated list of " + ", ".join(METHODS))
    p.add_argument("--levels", help="noise levels, comma-separated (default 1e-3,1e-2,5e-2)")
    p.add_argument("--seeds", help="seeds, comma-separated (default 1,2)")
    p.add_argument("--jobs", type=int, default=4, help="processes (default 4)")
    p.add_argument("--save", help="write the cases, the data and the results to this .mat (or .npz) file")
    p.add_argument("--json", help="write every run's results to this JSON file")
    p.add_argument("--variant", type=int, help="problems of the same kinds with parameters drawn from this seed "
                   "(quality_problems.variants) in place of the fixed ones")
    p.add_argument("--baseline", help="a --json file of an earlier run: print what changed against it")
    p.add_argument("--octave", action="store_true", help="run bandqr_benchQuality in Octave on the same data "
                   "and list the runs where the hosts differ")
    args = p.parse_args(argv)

    global _VARIANT
    _VARIANT = args.variant
    methods = METHODS if not args.methods else tuple(m.strip() for m in args.methods.split(","))
    unknown = [m for m in methods if m not in METHODS]
    if unknown:
        p.error(f"--methods: unknown {', '.join(unknown)} (known: {', '.join(METHODS)})")
    levels = tuple(float(v) for v in args.levels.split(",")) if args.levels else qp.NOISE_LEVELS
    seeds = tuple(int(v) for v in args.seeds.split(",")) if args.seeds else qp.SEEDS
    if args.quick:
        levels = levels if args.levels else (1e-2,)
        seeds = seeds if args.seeds else (1,)
    cases = list(_cases().values())
    if args.quick:
        cases = [c for c in cases if c.name.startswith(QUICK)]
    if args.filter:
        cases = [c for c in cases if re.search(args.filter, c.name)]
    if not cases:
        p.error("no case left (see --filter)")
    save_path = args.save
    if args.octave and not save_path:
        save_path = os.path.join(tempfile.mkdtemp(), "quality.mat")
    keep = bool(save_path)

    started = time.time()
    tasks = [(c.name, levels, seeds, methods, keep) for c in cases]
    # the slow cases first, so that the processes finish together
    tasks.sort(key=lambda t: -_cases()[t[0]].shape[1])
    rows_by, inst_by = {}, {}
    if args.jobs > 1:
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
            for name, rows, inst in pool.imap_unordered(run_case, tasks):
                rows_by[name], inst_by[name] = rows, inst
    else:
        for task in tasks:
            name, rows, inst = run_case(task)
            rows_by[name], inst_by[name] = rows, inst
    rows = [r for c in cases for r in rows_by[c.name]]
    elapsed = time.time() - started
    print(f"{len(cases)} cases, noise {', '.join(f'{v:g}' for v in levels)}, seeds {', '.join(map(str, seeds))}: "
          f"{len({(r['case'], r['level'], r['seed']) for r in rows})} instances, {len(rows)} runs in {elapsed:.0f} s "
          f"({args.jobs} processes)\n")
    print(summary(rows, methods))
    if args.baseline:
        with open(args.baseline) as fh:
            print(compare_baseline(rows, json.load(fh), methods))
    if args.json:
        with open(args.json, "w") as fh:
            json.dump(rows, fh, indent=0)
    if save_path:
        save(save_path, cases, inst_by, rows)
        print(f"\nsaved to {save_path}")
    if args.octave:
        theirs, seconds = run_octave(save_path, methods, [c.name for c in cases], args.jobs)
        print(f"\nOctave: bandqr_benchQuality on the saved data, {len(theirs)} runs in {seconds:.0f} s "
              f"({args.jobs} processes)\n")
        print(summary(theirs, [m for m in methods if m != "lsqr"], "Octave"))
        print(compare_hosts(rows, theirs))


if __name__ == "__main__":
    main()
