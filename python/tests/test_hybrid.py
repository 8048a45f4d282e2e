# SPDX-License-Identifier: BSD-3-Clause
"""hybrid: every rule at k = n against the same rule on the SVD of A, each
step's choice, weight, G and error against dense SVDs of every B_j, the
stopping rules on problems of their own, the solution returned, the
toolbox in Octave on the same problem, every kind of A, progress lines,
warnings, and every argument error."""
import warnings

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
    # The returned step's choice was refined, not left on its grid's edge.
    assert "refined" in info.regparam.how and not info.regparam.edge
    assert mu == info.mu[-1] and info.regparam.chosen == mu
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


def gcv_stop(G, damping, edge, mu, tolerance, window):
    """GCV's stopping rule at the last of the steps given: (stop, best).
    Judged from the first step after step 1 that damps 1/2 - 1/16 off its grid's edge; a
    step collapses where its damping falls below a hundredth of the step
    before's or its mu to the grid's lower edge."""
    j = len(G)
    first = next((i for i in range(j) if (i > 0 and damping[i] >= 0.4375 or i + 1 >= 10) and not edge[i]), None)
    if first is None:
        return False, j - 1
    collapsed = [i > first and (damping[i] < damping[i - 1] / 100 or (edge[i] and mu[i] < mu[i - 1]))
                 for i in range(j)]
    best = min((i for i in range(first, j) if not collapsed[i]), key=lambda i: G[i])
    if j - 1 <= first:
        return False, best
    flat = not collapsed[j - 1] and abs(G[j - 1] - G[j - 2]) / G[j - 2] < tolerance
    return collapsed[j - 1] or flat or j - 1 - best >= window, best


def test_gcv_stops_where_g_is_flat_or_has_risen_and_returns_the_smallest(problem):
    # Steps are judged from the first whose mu damps about half a filter
    # factor (sum mu^2/(s^2 + mu^2) >= 1/2 - 1/16, from the SVD of B_j) off
    # its grid's edge; G flat against the step before.
    p = problem
    x, mu, info = bandqr.hybrid(p["A"], p["b"], N, "gcv", stoptol=1e-2)
    j = info.steps
    damping = []
    for i in range(1, j + 1):
        s = step_spectrum(p["run"], i).s
        damping.append(np.sum(info.mu[i - 1] ** 2 / (s ** 2 + info.mu[i - 1] ** 2)))
    decisions = [gcv_stop(info.G[:i], damping[:i], info.edge[:i], info.mu[:i], 1e-2, 3) for i in range(1, j + 1)]
    assert info.stop == "gcv" and j < N and decisions[-1][0] and not any(d[0] for d in decisions[:-1])
    assert info.best == decisions[-1][1] and mu == info.mu[info.best]
    steps = info.best + 1
    y = bandqr.tikhonov(p["run"].gamma[:steps], p["run"].delta[:steps], np.r_[p["run"].beta1, np.zeros(steps)],
                        mu, "lower").X[:, 0]
    assert_same(x, p["run"].V[:, :steps] @ y)
    assert info.message == (f"{j} steps: the GCV function of the whole problem stopped improving (flat to 0.01, or "
                            f"no new minimum for 3 steps); step {steps} (best = {info.best}) has its smallest value.")
    # A wider window runs longer and stops on the same rule.
    wide = bandqr.hybrid(p["A"], p["b"], N, "gcv", window=6, stoptol=1e-2).info
    assert wide.steps >= j and wide.stop in ("gcv", "size")


def test_the_discrepancy_rules_stop_at_the_first_step_that_meets_it(problem):
    p = problem
    noise = p["noise"]
    x, mu, info = bandqr.hybrid(p["A"], p["b"], N, "discrepancy", noise=noise)
    # The first step that attains it, then on until the solution at the
    # step's mu has settled.
    first = int(np.argmin(info.unattained))
    j = info.steps
    assert info.stop == "discrepancy" and j > first + 1 and info.best == j - 1
    assert np.isclose(info.rho[-1], noise, rtol=1e-12) and np.all(info.mu[:first] == 0)
    assert info.change[-1] < 1e-4 and np.all(info.change[first:-1] >= 1e-4) and not info.unattained[first:].any()
    assert info.unattained[:first].all() and info.message.startswith(f"{j} steps: step {j}'s solution meets")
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


def test_regparam_is_the_returned_steps_own_choice_and_its_edge_warns():
    # Consistent data (b = A x): G of every step's projected problem falls
    # to rounding as mu -> 0, and a search of the grid that sees only
    # rounding could choose elsewhere than the step did.  info.regparam is
    # the step's own choice: its mu, its flags, its warning.
    rng = np.random.default_rng(36)
    edges = 0
    for m, n in [(30, 20), (20, 20), (50, 10)] * 3:
        A = rng.standard_normal((m, n))
        b = A @ rng.standard_normal(n)
        for rule in ("modgcv", "gcv", "wgcv"):
            with warnings.catch_warnings(record=True) as seen:
                warnings.simplefilter("always")
                x, mu, info = bandqr.hybrid(A, b, None, rule, stop="none")
            r, best = info.regparam, info.best
            assert (r.chosen, r.edge, r.flat) == (mu, info.edge[best], info.flat[best]), (m, n, rule)
            # (G is NaN at the small mu where the consistent b is fitted to rounding.)
            assert r.weight == info.weight[best] and r.mu.size == 100 and np.isfinite(r.gcv).sum() > 30
            assert any(isinstance(w.message, bandqr.EdgeWarning) for w in seen) == bool(info.edge[best])
            edges += bool(info.edge[best])
    assert edges > 0


@pytest.fixture(scope="module")
def mild():
    """A mildly ill-posed problem (the Green's function of the second
    derivative, n = 200) at 0.1% noise, whose projected GCV soon falls to
    its unregularised end."""
    n = 200
    t = (np.arange(n) + 0.5) / n
    S, T = np.meshgrid(t, t, indexing="ij")
    A = np.where(S < T, S * (T - 1), T * (S - 1)) / n
    x = t * (1 - t) * np.sin(3 * t)
    e = np.random.default_rng(3).standard_normal(n)
    e *= 1e-3 * np.linalg.norm(A @ x) / np.linalg.norm(e)
    return dict(A=A, b=A @ x + e, x=x, noise=float(np.linalg.norm(e)))


RUN_WARNINGS = (bandqr.UnattainedWarning, bandqr.MaxStepsWarning, bandqr.CollapseWarning, bandqr.FittedWarning)


def run_warnings(*args, **options):
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        result = bandqr.hybrid(*args, **options)
    return result, [w.message for w in seen if isinstance(w.message, RUN_WARNINGS)]


@pytest.mark.parametrize("case", ["collapse", "unattained", "maxsteps", "fitted", "default", "fixed k"])
def test_a_run_that_ends_badly_says_so(mild, case):
    p = mild
    A, b = p["A"], p["b"]
    if case == "collapse":
        # 'stop', 'none': the last step's GCV has fallen to mu ~ 1e-13, an
        # error of 10 against 0.01 for the default run.
        (x, mu, info), seen = run_warnings(A, b, 100, "gcv", stop="none")
        assert info.collapsed[info.best] and not info.collapsed[:20].any() and not info.maxsteps
        assert np.linalg.norm(x - p["x"]) > 10 * np.linalg.norm(p["x"])
        assert [type(w) for w in seen] == [bandqr.CollapseWarning]
        assert str(seen[0]) == (f"hybrid: the gcv choice mu = {mu:.3g} at step 100, the step returned, has collapsed "
                                "to the projected problem's unregularised end (its damping fell to below a hundredth "
                                "of the earlier steps'): x may fit the noise; a stopping rule or fewer steps avoid it "
                                "(info.collapsed).")
    elif case == "unattained":
        target = 1e-3 * p["noise"]
        (x, mu, info), seen = run_warnings(A, b, 5, "discrepancy", noise=target)
        assert (info.stop, info.steps, mu) == ("k", 5, 0.0) and info.unattained.all() and info.maxsteps
        assert [type(w) for w in seen] == [bandqr.UnattainedWarning, bandqr.MaxStepsWarning]
        assert str(seen[0]) == (f"hybrid: no step of the 5 meets the discrepancy rho <= tau*noise = {target:.6g} "
                                f"(rho = {info.rho[4]:.6g} at step 5, the step returned): its x is not regularised "
                                "by the principle; more steps or a larger noise may meet it (info.unattained).")
        assert str(seen[1]) == ("hybrid: 5 steps, as requested. The stopping rule 'discrepancy' had not ended the "
                                "run: more steps (k) may give a better x (info.maxsteps).")
    elif case == "maxsteps":
        (x, mu, info), seen = run_warnings(A, b, 3)
        assert (info.stop, info.message, info.maxsteps) == ("k", "3 steps, as requested.", True)
        assert [type(w) for w in seen] == [bandqr.MaxStepsWarning] and seen[0].which == "maxsteps"
    elif case == "fitted":
        # x0 = x_true: its residual is the noise, below 1.01 times its norm.
        noise = 1.01 * p["noise"]
        (x, mu, info), seen = run_warnings(A, b, None, "discrepancy", noise=noise, x0=p["x"])
        assert (mu, info.steps, info.stop, info.best, info.regparam) == (np.inf, 0, "fitted", None, None)
        assert np.array_equal(x, p["x"]) and info.mu.shape == (0,) and not info.maxsteps
        assert [type(w) for w in seen] == [bandqr.FittedWarning] and str(seen[0]) == f"hybrid: {info.message}"
        assert info.message == (f"no step: tau*noise = {noise:.6g} is not below the residual norm "
                                f"{np.linalg.norm(b - A @ p['x']):.6g} of x0 and the null space of L, so x = x0 + "
                                "x_N fits the data (mu = Inf).")
    elif case == "default":
        (x, mu, info), seen = run_warnings(A, b)
        assert info.stop == "gcv" and not info.collapsed[info.best] and not info.maxsteps and seen == []
    else:
        # A rule without a stopping rule runs its fixed default of steps.
        (x, mu, info), seen = run_warnings(A, b, None, "lcurve")
        assert (info.stop, info.steps, info.message, info.maxsteps) == ("k", 100, "100 steps, the most allowed.",
                                                                        False)
        assert seen == []


def test_k_by_default_is_what_the_stopping_rule_needs():
    # A barely ill-posed diagonal A (singular values from 1 to 1e-3) at
    # 0.01% noise: the rules need more than 100 steps; without k the run
    # is the run of k = n, which stops where its rule says.
    n = 300
    j = np.arange(n)
    A = np.diag(10.0 ** (-3 * j / (n - 1)))
    e = (j * 7919 % 1000) / 1000 - 0.4995
    be = A @ np.cos(j)
    b = be + e * (1e-4 * np.linalg.norm(be) / np.linalg.norm(e))
    noise = 1e-4 * np.linalg.norm(be)
    for rule, options in (("discrepancy", dict(noise=noise)), ("wgcv", {})):
        x, mu, info = bandqr.hybrid(A, b, None, rule, **options)
        given = bandqr.hybrid(A, b, n, rule, **options)
        assert info.steps > 120 and info.stop == given.info.stop == rule.replace("wgcv", "gcv"), rule
        assert (info.steps, info.best, mu) == (given.info.steps, given.info.best, given.mu) and not info.maxsteps
        assert info.gkb.requested == n and np.array_equal(x, given.x)
    # k given is the most; a rule without a stopping rule keeps 100.
    assert bandqr.hybrid(A, b, 120, "discrepancy", noise=noise).info.steps == 120
    assert bandqr.hybrid(A, b, None, "lcurve").info.steps == 100
    assert bandqr.hybrid(A, b, None, "wgcv", stop="none").info.steps == 100
    from bandqr._gkb import steps_in_budget
    assert steps_in_budget(65536, 65536) == 1023 and steps_in_budget(10, 10) == 2 ** 27 // 20 - 1


def test_the_bases_budget_caps_k_by_default_only(monkeypatch, mild):
    # A budget of 7 steps (as for bases of 2^27/7 doubles a step): the run
    # without k ends there and says so; k given is kept.
    import bandqr._gkb
    import bandqr._hybrid
    for module in (bandqr._gkb, bandqr._hybrid):
        monkeypatch.setattr(module, "steps_in_budget", lambda m, n: 7)
    target = 1e-3 * mild["noise"]
    with pytest.warns(bandqr.MaxStepsWarning):
        info = bandqr.hybrid(mild["A"], mild["b"], None, "discrepancy", noise=target).info
    assert (info.steps, info.stop, info.message, info.maxsteps) == (7, "k", "7 steps, the most allowed.", True)
    assert info.gkb.requested == 7
    info = bandqr.hybrid(mild["A"], mild["b"], 20, "discrepancy", noise=target).info
    assert (info.steps, info.stop, info.message) == (20, "k", "20 steps, as requested.")


def test_the_l_curve_on_a_range_far_beyond_the_data_finds_the_corner():
    # 100 points over 600 decades leave the corner between two points, and
    # beyond ||B|| the curve runs straight with a curvature of rounding: the
    # corner is sought over the part of the range within [eps*s, s], here
    # all of the default grid, so the choice is the default's bit for bit.
    n = 64
    t = (np.arange(n) + 0.5) / n
    A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n
    x = np.sin(np.pi * t) + (t > 0.5)
    e = np.random.default_rng(1).standard_normal(n)
    b = A @ x + 1e-2 * np.linalg.norm(A @ x) * e / np.linalg.norm(e)
    wide = bandqr.hybrid(A, b, 20, "lcurve", range=(1e-300, 1e300))
    default = bandqr.hybrid(A, b, 20, "lcurve")
    assert_same(wide.info.mu, default.info.mu)
    r = wide.info.regparam
    assert (r.mu[0], r.mu[-1], r.chosen) == (1e-300, 1e300, wide.mu) and not r.edge
    assert abs(np.log(r.mu[r.index] / r.chosen)) <= np.log(r.mu[1] / r.mu[0]) / 2
    assert np.linalg.norm(wide.x - x) <= 0.1 * np.linalg.norm(x)
    # A range within the data is searched as given.
    narrow = bandqr.hybrid(A, b, 20, "lcurve", range=(1e-4, 1e-2))
    g = narrow.info.regparam
    assert (g.mu[0], g.mu[-1]) == (1e-4, 1e-2) and 1e-4 <= narrow.mu <= 1e-2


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
    assert (info.method, info.gkb.requested) == ("wgcv", N) and info.stop in ("gcv", "size")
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
