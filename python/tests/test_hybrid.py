# SPDX-License-Identifier: BSD-3-Clause
"""hybrid: every rule at k = n against the same rule on the SVD of A, each
step's choice, weight, G and error against dense SVDs of every B_j, the
stopping rules on problems of their own, the solution returned, the
toolbox in Octave on the same problem, every kind of A, progress lines,
warnings, and every argument error."""
import numpy as np
import pytest

import bandqr
from bandqr import _core
from conftest import assert_same, bidiagonal, doubles, hex_list

scipy = pytest.importorskip("scipy")
from scipy import sparse  # noqa: E402
from scipy.sparse.linalg import aslinearoperator, lsqr  # noqa: E402
from svd_rules import Spectrum, choose, ill_posed  # noqa: E402

pytestmark = pytest.mark.filterwarnings("ignore::bandqr.ChoiceWarning")
M, N = 60, 40


@pytest.fixture(scope="module")
def problem():
    A, b, e, x = ill_posed(M, N)
    run = bandqr.gkb(A, b, N)
    return dict(A=A, b=b, noise=np.linalg.norm(e), x=x, run=run, spectrum=Spectrum(A, b))


def step_spectrum(run, j):
    """The SVD of B_j and its right-hand side [beta1, 0...]."""
    return Spectrum(bidiagonal(run.gamma[:j], run.delta[:j], "lower"), np.r_[run.beta1, np.zeros(j)])


RULES = [("gcv", dict(rows=M)), ("modgcv", {}), ("wgcv", dict(rows=M)), ("lcurve", {}),
         ("discrepancy", dict(noise=True)), ("optimal", dict(xtrue=True))]


@pytest.mark.parametrize("rule, options", RULES)
def test_every_rule_at_k_n_is_the_rule_on_the_svd_of_a(problem, rule, options):
    p = problem
    options = {k: (p["noise"] if k == "noise" else p["x"]) if v is True else v for k, v in options.items()}
    x, mu, info = bandqr.hybrid(p["A"], p["b"], N, rule, stop="none", **options)
    assert (info.steps, info.stop, info.best, info.mu.shape) == (N, "k", N - 1, (N,))
    assert info.refined.all() and mu == info.mu[-1] and info.regparam.chosen == mu
    weight = info.weight[-1]
    if rule == "wgcv":
        # The mean over the steps of min(1, omega_j), each from B_j's SVD.
        omegas = [min(1.0, step_spectrum(p["run"], j).omega(M)) for j in range(1, N + 1)]
        assert np.allclose(info.weight, np.cumsum(omegas) / np.arange(1, N + 1), rtol=1e-8, atol=0)
    else:
        assert np.all(info.weight == 1)
    spectrum = p["spectrum"]
    grid = info.regparam.mu
    reference = choose(rule, spectrum, grid[0], grid[-1], m=M, weight=weight, target=options.get("noise"),
                       c=p["x"])
    if not np.isclose(mu, reference, rtol=1e-6 if rule != "discrepancy" else 1e-10):
        value = {"lcurve": lambda u: -spectrum.curvature(u)[0],
                 "optimal": lambda u: spectrum.error2(u, p["x"])}.get(rule, lambda u: spectrum.gcv(u, M, weight))
        assert rule != "discrepancy" and value(mu)[0] <= value(reference)[0] + 1e-10 * abs(value(reference)[0])
    xs = spectrum.y(mu)[:, 0]
    assert np.linalg.norm(x - xs) <= 1e-8 * np.linalg.norm(xs)
    assert np.isclose(info.rho[-1], np.linalg.norm(p["A"] @ x - p["b"]), rtol=0, atol=1e-12 * np.linalg.norm(p["b"]))
    assert np.isclose(info.eta[-1], np.linalg.norm(x), rtol=1e-12)


def test_each_step_is_the_choice_on_its_bidiagonal(problem):
    p = problem
    run = p["run"]
    x, mu, info = bandqr.hybrid(p["A"], p["b"], 30, "wgcv", stop="none", xtrue=p["x"])
    for j in (1, 2, 5, 12, 20, 30):
        rhs = np.r_[run.beta1, np.zeros(j)]
        # bit for bit the core's choice with the step's weight, on the whole
        # grid, refined as the steps refine (to 1e-7 in log mu)
        r = _core.choose(run.gamma[:j], run.delta[:j], rhs, True, "wgcv",
                         {"weight": float(info.weight[j - 1]), "tolerance": 1e-7})
        assert_same(r["chosen"], info.mu[j - 1], f"step {j}")
        s = step_spectrum(run, j)
        m_j = info.mu[j - 1]
        assert np.isclose(info.G[j - 1], s.rho2(m_j)[0] / (M - s.trace(m_j)[0]) ** 2, rtol=1e-10)
        xj = run.V[:, :j] @ s.y(m_j)[:, 0]
        assert np.isclose(info.error[j - 1], np.linalg.norm(xj - p["x"]) / np.linalg.norm(p["x"]), rtol=1e-10)
    # m = j + 1 at step j, the projected problem's own rows.
    omegas = [min(1.0, step_spectrum(run, j).omega(j + 1)) for j in range(1, 31)]
    assert np.allclose(info.weight, np.cumsum(omegas) / np.arange(1, 31), rtol=1e-8, atol=0)
    assert np.isnan(info.change).all() and not info.unattained.any()


def gcv_stop(G, damped, mu, tolerance, window):
    """GCV's stopping rule at the last of the steps given: (stop, best)."""
    j = len(G)
    first = next((i for i in range(j) if damped[i]), None)
    if first is None:
        return False, j - 1
    candidates = [i for i in range(first, j) if damped[i]]
    best = min(candidates, key=lambda i: G[i])
    regularised = next((i for i in range(j) if mu[i] > 0), 0)
    if j - 1 <= first:
        return False, best
    collapsed = not damped[j - 1]
    flat = damped[j - 2] and not collapsed and abs(G[j - 1] - G[j - 2]) / G[regularised] < tolerance
    return collapsed or flat or j - 1 - best >= window, best


def test_gcv_stops_where_g_is_flat_or_has_risen_and_returns_the_smallest(problem):
    # Steps are judged from the first whose mu damps at least half a filter
    # factor (sum mu^2/(s^2 + mu^2) >= 1/2, from the SVD of B_j).
    p = problem
    x, mu, info = bandqr.hybrid(p["A"], p["b"], N, "gcv")
    j = info.steps
    damped = []
    for i in range(1, j + 1):
        s = step_spectrum(p["run"], i).s
        damped.append(np.sum(info.mu[i - 1] ** 2 / (s ** 2 + info.mu[i - 1] ** 2)) >= 0.5)
    decisions = [gcv_stop(info.G[:i], damped[:i], info.mu[:i], 1e-6, 3) for i in range(1, j + 1)]
    assert info.stop == "gcv" and j < N and decisions[-1][0] and not any(d[0] for d in decisions[:-1])
    assert info.best == decisions[-1][1] and mu == info.mu[info.best]
    steps = info.best + 1
    y = bandqr.tikhonov(p["run"].gamma[:steps], p["run"].delta[:steps], np.r_[p["run"].beta1, np.zeros(steps)],
                        mu, "lower").X[:, 0]
    assert_same(x, p["run"].V[:, :steps] @ y)
    assert info.message == (f"{j} steps: the GCV function of the whole problem stopped improving (flat to 1e-06, or "
                            f"no new minimum for 3 steps); step {steps} (best = {info.best}) has its smallest value.")
    # A wider window runs longer and stops on the same rule.
    wide = bandqr.hybrid(p["A"], p["b"], N, "gcv", window=6).info
    assert wide.steps >= j and wide.stop in ("gcv", "size")


def test_the_discrepancy_rules_stop_at_the_first_step_that_meets_it(problem):
    p = problem
    noise = p["noise"]
    x, mu, info = bandqr.hybrid(p["A"], p["b"], N, "discrepancy", noise=noise)
    first = int(np.argmin(info.unattained))
    assert info.stop == "discrepancy" and info.steps == first + 1 and info.best == first
    assert np.isclose(info.rho[-1], noise, rtol=1e-12) and np.all(info.mu[:first] == 0)
    assert info.unattained[:first].all() and info.message.startswith(f"{first + 1} steps: step {first + 1} is the first")
    # mu = 0 with a noise: LSQR stopped by the discrepancy principle.
    x0, mu0, info0 = bandqr.hybrid(p["A"], p["b"], N, 0, noise=noise)
    assert info0.stop == "discrepancy" and np.all(info0.mu == 0) and mu0 == 0
    assert info0.rho[-1] <= noise and np.all(info0.rho[:-1] > noise)
    # mu = 0 is LSQR: SciPy's iterate after as many steps (a few, before
    # its bases, never reorthogonalised, lose their orthogonality).
    reference = lsqr(p["A"], p["b"], atol=0, btol=0, conlim=0, iter_lim=5)[0]
    x5 = bandqr.hybrid(p["A"], p["b"], 5, 0.0, stop="none").x
    assert np.linalg.norm(x5 - reference) <= 1e-10 * np.linalg.norm(reference)
    # tau scales the target.
    assert bandqr.hybrid(p["A"], p["b"], N, "discrepancy", noise=noise, tau=1.5).info.steps <= info.steps


def test_the_change_stops_on_the_change_of_x_but_never_before_the_discrepancy_is_attainable(problem):
    p = problem
    with pytest.warns(DeprecationWarning, match="stop='change'"):
        x, mu, info = bandqr.hybrid(p["A"], p["b"], N, "gcv", tol=1e-2)
    assert info.stop == "tol" and info.steps < N and info.change[-1] < 1e-2
    assert np.all(info.change[1:-1] >= 1e-2) and np.isnan(info.change[0])
    assert info.message == f"{info.steps} steps: the relative change of x fell below 0.01."
    assert bandqr.hybrid(p["A"], p["b"], N, "gcv", stop="change", stoptol=1e-2).info.stop == "change"
    info = bandqr.hybrid(p["A"], p["b"], N, "discrepancy", noise=p["noise"], stop="change", stoptol=0.5).info
    first = int(np.argmin(info.unattained))
    assert info.stop == "change" and info.steps == first + 1 and np.all(info.change[1:first] < 0.5)


def test_optimal_and_lcurve_run_every_step(problem):
    p = problem
    info = bandqr.hybrid(p["A"], p["b"], 25, "optimal", xtrue=p["x"]).info
    assert (info.stop, info.steps, info.best) == ("k", 25, 24) and np.isfinite(info.error).all()
    assert info.regparam.method == "optimal" and info.regparam.errorChosen == info.error[-1]
    assert bandqr.hybrid(p["A"], p["b"], 12, "lcurve").info.steps == 12


def test_breakdowns_zero_data_and_large_k(problem):
    p = problem
    U = np.linalg.svd(p["A"])[0]
    x, mu, info = bandqr.hybrid(p["A"], U[:, :3] @ [1.0, 2.0, 3.0], 10, "lcurve")
    assert info.steps == 3 and info.stop == "beta" and mu > 0 and x.shape == (N,)
    x, mu, info = bandqr.hybrid(p["A"], np.zeros(M), 10, "gcv")
    assert (info.steps, info.stop, info.best, info.regparam) == (0, "b", None, None)
    assert np.isnan(mu) and np.all(x == 0) and x.shape == (N,) and info.mu.shape == (0,)
    x, mu, info = bandqr.hybrid(p["A"], U[:, N], 10, "gcv")
    assert (info.steps, info.stop) == (0, "alpha") and np.all(x == 0)
    assert "b is orthogonal to the range of A" in info.message
    x, mu, info = bandqr.hybrid([[16.0, 2, 3, 13], [5, 11, 10, 8], [9, 7, 6, 12], [4, 14, 15, 1]],
                                [1.0, 2, 3, 4], 1, "discrepancy", noise=0.7 * np.sqrt(30))
    assert info.steps == 1 and np.isclose(info.rho[0], 0.7 * np.sqrt(30), rtol=1e-12)
    info = bandqr.hybrid(p["A"], p["b"], 10 ** 9, "lcurve", stop="none").info
    assert (info.steps, info.stop) == (N, "size")
    info = bandqr.hybrid(p["A"], p["b"]).info        # the defaults
    assert (info.method, info.stop, info.gkb.requested) == ("wgcv", "gcv", N)
    # A step whose choice cannot be made says which and why.
    with pytest.raises(ValueError) as raised:
        bandqr.hybrid(p["A"], p["b"], 5, "lcurve", range=(1e300, 1e301))
    assert str(raised.value) == ("at step 1: no mu of the grid [1e+300, 1e+301] gives a finite value of the rule; "
                                 "choose another range.")


def test_every_kind_of_a_gives_the_run_of_the_array(problem):
    p = problem
    reference = bandqr.hybrid(p["A"], p["b"], 20, "wgcv", xtrue=p["x"])
    for A in (sparse.csr_matrix(p["A"]), aslinearoperator(p["A"]), p["A"].tolist()):
        x, mu, info = bandqr.hybrid(A, p["b"], 20, "wgcv", xtrue=p["x"])
        assert (info.steps, info.stop, info.best) == (reference.info.steps, reference.info.stop, reference.info.best)
        assert np.allclose(info.mu, reference.info.mu, rtol=1e-9, atol=0)
        assert np.allclose(x, reference.x, rtol=1e-9, atol=1e-12 * np.abs(reference.x).max())


def test_the_toolbox_in_octave_gives_the_same_run(octave, problem):
    # The same A and b; Octave's products round otherwise than NumPy's (B_j
    # differs by about 1e-12 relative after 30 steps), and a minimiser moves
    # by about the square root of that (up to 1e-6 relative here, and G_j
    # of the whole problem with it): the runs agree step for step, mu (where
    # the step's choice is neither flat nor on its grid's edge), G and x to
    # that.
    # (The same B_j give the same bits: regparam's test in Octave.)
    p = problem
    cases = [("'wgcv'", ""), ("'gcv'", ""), ("'modgcv'", ", 'stop', 'none'"),
             ("'discrepancy'", ", 'noise', noise"), ("'lcurve'", ""), ("'optimal'", ", 'xtrue', x"),
             ("1e-3", ", 'stop', 'gcv'")]
    code = (f"A = reshape(hex2num({hex_list(p['A'].ravel(order='F'))}), {M}, {N}); "
            f"b = hex2num({hex_list(p['b'])}); x = hex2num({hex_list(p['x'])}); "
            f"noise = hex2num({hex_list([p['noise']])}); warning('off', 'all'); "
            "put = @(v) printf('%s\\n', strjoin(cellstr(num2hex(v(:)))', ','));")
    for method, options in cases:
        code += (f"[xo, muo, io] = bandqr_hybrid(A, b, 30, {method}{options}); "
                 "printf('%d %d %s\\n', io.steps, io.best, io.stop); put(xo); put([io.mu; io.G; io.weight]);")
    lines = octave(code).strip().splitlines()
    assert len(lines) == 3 * len(cases)
    for c, (method, options) in enumerate(cases):
        keywords = {}
        if "noise" in options:
            keywords["noise"] = p["noise"]
        if "xtrue" in options:
            keywords["xtrue"] = p["x"]
        if "stop" in options:
            keywords["stop"] = options.split("'")[-2]
        x, mu, info = bandqr.hybrid(p["A"], p["b"], 30, float(method) if method[0].isdigit() else method[1:-1],
                                    **keywords)
        steps, best, stop = lines[3 * c].split()
        assert (info.steps, info.best + 1, info.stop) == (int(steps), int(best), stop), method
        xo = doubles(["0x" + h for h in lines[3 * c + 1].split(",")])
        mu, G, weight = doubles(["0x" + h for h in lines[3 * c + 2].split(",")]).reshape(3, -1)
        assert np.linalg.norm(x - xo) <= 1e-7 * np.linalg.norm(xo), method
        sharp = ~(info.flat | info.edge)    # elsewhere a mu means little, and G tells
        assert sharp.sum() >= 10 and np.allclose(info.mu[sharp], mu[sharp], rtol=1e-5, atol=0), method
        assert np.allclose(info.G, G, rtol=1e-6, atol=0) and np.allclose(info.weight, weight, rtol=1e-10), method


def test_display_prints_a_line_per_step_or_one_at_the_end(problem, capsys):
    p = problem
    bandqr.hybrid(p["A"], p["b"], 8, "gcv", stop="none", display="iter", xtrue=p["x"])
    lines = capsys.readouterr().out.splitlines()
    info = bandqr.hybrid(p["A"], p["b"], 8, "gcv", stop="none", xtrue=p["x"]).info
    assert capsys.readouterr().out == ""
    assert len(lines) == 9 and lines[0] == "   step          mu         rho           G"
    assert lines[3] == "%7d  %10.4g  %10.4g  %10.4g  error %9.4g" % (3, info.mu[2], info.rho[2], info.G[2], info.error[2])
    bandqr.hybrid(p["A"], p["b"], 8, "gcv", stop="none", display="Final")
    assert capsys.readouterr().out == (f"hybrid: 8 steps (stop 'k'), step 8 returned (best = 7): mu = {info.mu[7]:.4g}, "
                                       f"rho = {info.rho[7]:.4g}, G = {info.G[7]:.4g}\n")


def test_the_returned_steps_flags_warn(problem):
    p = problem
    with pytest.warns(bandqr.EdgeWarning, match=r"^hybrid: the gcv choice mu = \S+ lies on the edge of the grid"):
        x, mu, info = bandqr.hybrid(p["A"], p["b"], 10, "gcv", range=(1e-9, 1e-8))
    assert info.regparam.edge and info.edge[info.best] and mu in (1e-9, 1e-8)


METHODS = "'wgcv', 'gcv', 'modgcv', 'discrepancy', 'lcurve', 'optimal' or a fixed mu >= 0"
A0 = np.eye(6, 4) + 0.1
B0 = np.arange(1.0, 7.0)
ERRORS = [
    (dict(A="matrix"), TypeError, r"^A must hold real or complex numbers, not <U6$"),
    (dict(A=np.ones((3, 4, 2))), ValueError, r"^A must be a nonempty 2-D array"),
    (dict(b=B0[:4]), ValueError, r"^b must have m = 6 entries \(the rows of A\), not 4$"),
    (dict(b=np.r_[B0[:5], np.nan]), ValueError, r"^b must have finite entries$"),
    (dict(k=0), ValueError, r"^k must be a positive integer \(the number of steps\), not 0$"),
    (dict(k=2.5), TypeError, r"^k must be a positive integer \(the number of steps\), not float$"),
    (dict(method="GCVX"), ValueError, rf"^method must be {METHODS}, not 'GCVX'$"),
    (dict(method=-1), ValueError, rf"^method must be {METHODS}, not -1.0$"),
    (dict(method="discrepancy"), ValueError,
     r"^method or stop 'discrepancy' needs the option noise, the norm of the noise in b$"),
    (dict(stop="discrepancy"), ValueError, r"^method or stop 'discrepancy' needs the option noise"),
    (dict(method="discrepancy", noise=np.linalg.norm(B0)), ValueError,
     rf"^tau\*noise = {np.linalg.norm(B0):.6g} must be below norm\(b\) = {np.linalg.norm(B0):.6g}; "
     r"else x = 0 fits the data$"),
    (dict(method="gcv", noise=1.0, tau=100), ValueError, r"^tau\*noise = 100 must be below norm\(b\)"),
    (dict(method="optimal"), ValueError, r"^method 'optimal' needs the option xtrue, the true solution$"),
    (dict(method="optimal", xtrue=np.ones(3)), ValueError, r"^xtrue must have 4 entries \(the columns of A\), not 3$"),
    (dict(method="optimal", xtrue=np.zeros(4)), ValueError, r"^xtrue must not be zero \(the error is relative to it\)$"),
    (dict(tol=-1), ValueError, r"^tol must be a finite scalar >= 0 \(0: no stopping on the change\), not -1.0$"),
    (dict(stop="soon"), ValueError, r"^stop must be 'gcv', 'discrepancy', 'change' or 'none', not 'soon'$"),
    (dict(stop=1), TypeError, r"^stop must be 'gcv', 'discrepancy', 'change' or 'none', not int$"),
    (dict(stoptol=0), ValueError, r"^stoptol must be a positive finite scalar, not 0.0$"),
    (dict(window=1.5), TypeError, r"^window must be a positive integer, not float$"),
    (dict(window=0), ValueError, r"^window must be a positive integer, not 0$"),
    (dict(display="loud"), ValueError, r"^display must be 'off', 'iter' or 'final', not 'loud'$"),
    (dict(reorth="yes"), ValueError, r"^reorth must be True, False, 'full', 'none' or 'partial', not 'yes'$"),
    (dict(Points=1), ValueError, r"^points must be an integer from 3 to 1e6, not 1$"),
    (dict(rows=-60), ValueError, r"^rows must be a positive integer, the number of data, not -60$"),
    (dict(nosie=1), TypeError, r"^hybrid: unknown option 'nosie'; the options are noise, tau, weight, rows, range, "
                               r"points, xtrue, reorth, L, x0, nullspace, imagesize, stop, stoptol, window, tol, "
                               r"display, threads$"),
    (dict(threads=-1), ValueError, r"^threads must be an integer >= 0, not -1$"),
]


@pytest.mark.parametrize("changes, error, message", ERRORS)
def test_argument_errors_name_the_argument_before_the_run(changes, error, message):
    calls = []

    class Counted:
        shape = A0.shape
        dtype = A0.dtype

        def matvec(self, v):
            calls.append(1)
            return A0 @ v

        def rmatvec(self, u):
            calls.append(1)
            return A0.T @ u
    arguments = {"A": Counted(), "b": B0, "k": 3, "method": "gcv", **changes}
    positional = [arguments.pop(name) for name in ("A", "b", "k", "method")]
    with pytest.raises(error, match=message):
        bandqr.hybrid(*positional, **arguments)
    assert not calls, "products were formed before the arguments were checked"
