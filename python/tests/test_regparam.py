# SPDX-License-Identifier: BSD-3-Clause
"""regparam: every rule against the same rule on a dense SVD, the grid as
tikhonov gives it, scale, the toolbox's bits in Octave, threads and the
GIL, the flat and edge warnings, and every argument error."""
import warnings

import numpy as np
import pytest

import bandqr
from conftest import assert_lets_python_run, assert_same, at_once, bidiagonal, doubles, hex_list, same_doubles

pytest.importorskip("scipy")
from svd_rules import Spectrum, choose, ill_posed  # noqa: E402

# Tests of other things meet flat and edge choices too; the warnings have a
# test of their own.
pytestmark = pytest.mark.filterwarnings("ignore::bandqr.ChoiceWarning")
M, N = 60, 40


@pytest.fixture(scope="module")
def projected():
    """k = n steps of gkb of an ill-posed 60-by-40 A: the projected problem
    is the whole one, so every rule on B_n with rows = m is the rule on
    the SVD of A."""
    A, b, e, x = ill_posed(M, N)
    gamma, delta, beta1, V, U, _ = bandqr.gkb(A, b, N)
    return dict(gamma=gamma, delta=delta, b=np.r_[beta1, np.zeros(N)], shape="lower", V=V,
                spectrum=Spectrum(A, b), m=M, noise=np.linalg.norm(e), x=x, xtrue=V.T @ x,
                options=dict(rows=M))


@pytest.fixture(scope="module")
def upper():
    """A graded upper bidiagonal B of its own, b = B y + noise."""
    n = 30
    gamma = 0.6 ** np.arange(n) * (1 + 0.2 * np.cos(np.arange(n)))
    delta = 0.4 * 0.6 ** np.arange(n - 1)
    B = bidiagonal(gamma, delta, "upper")
    y = np.sqrt(np.linalg.svd(B, compute_uv=False)[::-1]) * np.sin(np.arange(1, n + 1))
    e = 1e-4 * np.cos(3 * np.arange(n))
    return dict(gamma=gamma, delta=delta, b=B @ y + e, shape="upper", V=np.eye(n), spectrum=Spectrum(B, B @ y + e),
                m=n, noise=np.linalg.norm(e), x=y, xtrue=y, options={})


RULES = [
    ("gcv", {}),
    ("gcv", {"weight": 0.7}),
    ("modgcv", {}),
    ("wgcv", {}),
    ("lcurve", {}),
    ("discrepancy", {"noise": True}),
    ("discrepancy", {"noise": True, "tau": 1.2}),
    ("optimal", {"xtrue": True}),
]


def rule_options(p, rule, extra):
    options = dict(p["options"])
    for name, value in extra.items():
        options[name] = p[name] if value is True else value
    return options


# A square B fits b at mu = 0, so that G with a weight below 1 falls to
# rounding there: the weighted rules are judged on the lower B alone.
CASES = [("projected",) + case for case in RULES] + [
    ("upper",) + case for case in RULES if case[0] not in ("wgcv", "modgcv") and "weight" not in case[1]]


@pytest.mark.parametrize("problem, rule, extra", CASES)
def test_every_rule_gives_the_mu_of_the_same_rule_on_the_svd(request, problem, rule, extra):
    p = request.getfixturevalue(problem)
    spectrum, m = p["spectrum"], p["m"]
    mu, info = bandqr.regparam(p["gamma"], p["delta"], p["b"], p["shape"], rule, **rule_options(p, rule, extra))
    assert info.method == rule and mu == info.chosen and not info.edge and info.rows == m
    assert info.mu.shape == (100,) and np.allclose(np.diff(np.log(info.mu)), np.log(info.mu[1] / info.mu[0]))
    s = np.abs(p["gamma"]).max() + np.abs(p["delta"]).max()
    assert np.isclose(info.mu[-1], s, rtol=1e-15) and np.isclose(info.mu[0], np.finfo(float).eps * s, rtol=1e-13)
    # The grid's quantities are the SVD's, where rho is above the rounding
    # of b (a square B fits b as mu falls to 0).
    weight = info.weight
    rho = np.sqrt(spectrum.rho2(info.mu))
    assert np.allclose(info.rho, rho, rtol=1e-9, atol=1e-13 * np.linalg.norm(p["b"]))
    assert np.allclose(info.trace, spectrum.trace(info.mu), rtol=1e-11, atol=0)
    fits = rho > 1e-8 * np.linalg.norm(p["b"])
    assert np.allclose(info.gcv[fits], spectrum.gcv(info.mu, m, weight)[fits], rtol=1e-8, atol=0)
    kappa = spectrum.curvature(info.mu)[0][fits]
    assert np.allclose(info.curvature[fits], kappa, rtol=1e-6, atol=1e-8 * np.abs(kappa).max())
    if rule == "wgcv":
        omega = spectrum.omega(m)
        assert np.isclose(info.omega, omega, rtol=1e-9) and weight == min(1.0, info.omega)
        assert np.isclose(info.sigmaMin, spectrum.s.min(), rtol=1e-10)
    else:
        assert weight == extra.get("weight", 1.0) and np.isnan(info.omega)
    target = extra.get("tau", 1) * p["noise"] if "noise" in extra else None
    assert info.target == target
    reference = choose(rule, spectrum, info.mu[0], info.mu[-1], m=m, weight=weight, target=target, c=p["x"])
    if rule == "discrepancy":
        assert np.isclose(mu, reference, rtol=1e-10)
        assert np.isclose(info.rhoChosen, target, rtol=1e-12)
    elif not np.isclose(mu, reference, rtol=1e-6):
        # Flat to rounding about the minimum: judged by the value.
        value = {"lcurve": lambda u: -spectrum.curvature(u)[0],
                 "optimal": lambda u: spectrum.error2(u, p["x"])}.get(rule, lambda u: spectrum.gcv(u, m, weight))
        assert value(mu)[0] <= value(reference)[0] + 1e-10 * abs(value(reference)[0]), (mu, reference)
    x = p["V"] @ bandqr.tikhonov(p["gamma"], p["delta"], p["b"], mu, p["shape"]).X[:, 0]
    xs = spectrum.y(mu)[:, 0]
    assert np.linalg.norm(x - xs) <= 1e-8 * np.linalg.norm(xs)
    if rule == "optimal":
        error = np.sqrt(spectrum.error2(mu, p["x"])[0]) / np.linalg.norm(p["x"])
        assert np.isclose(info.errorChosen, error, rtol=1e-8) and info.error.shape == (100,)
    else:
        assert info.error is None and info.errorChosen is None


@pytest.mark.parametrize("shape", ["upper", "lower"])
def test_the_grid_and_the_chosen_point_are_what_tikhonov_gives(shape):
    generator = np.random.default_rng(3)
    gamma = 0.5 + generator.random(12)
    delta = generator.random(12 - (shape == "upper"))
    b = np.cos(np.arange(12 + (shape == "lower")))
    mu, info = bandqr.regparam(gamma, delta, b, shape, "lcurve", range=(1e-3, 1e2), points=41)
    assert info.mu[0] == 1e-3 and info.mu[-1] == 1e2
    assert np.allclose(info.mu, np.logspace(-3, 2, 41), rtol=32 * np.finfo(float).eps, atol=0)
    grid = bandqr.tikhonov(gamma, delta, b, info.mu, shape, solutions="none")
    for name in ("rho", "eta"):
        assert_same(info[name], getattr(grid, name), name)
    for name in ("gcv", "curvature", "trace", "residualTrace"):
        assert_same(info[name], grid.info[name], name)
    # index, 0-based: the grid point chosen (on the edge) or refined from,
    # one grid step from mu at most.
    if info.edge:
        assert info.index in (0, 40) and mu == info.mu[info.index]
    else:
        assert 0 < info.index < 40 and abs(np.log(mu / info.mu[info.index])) <= np.log(10) / 8
    at = bandqr.tikhonov(gamma, delta, b, mu, shape, solutions="none")
    assert_same([info.rhoChosen, info.etaChosen, info.curvatureChosen], [at.rho[0], at.eta[0], at.info.curvature[0]])
    fixed_mu, fixed = bandqr.regparam(gamma, delta, b, shape, 0.25)
    assert fixed_mu == 0.25 and fixed.method == "fixed" and fixed.index is None and fixed.how == "mu given"
    assert_same(fixed.rhoChosen, bandqr.tikhonov(gamma, delta, b, 0.25, shape).rho[0])


@pytest.mark.parametrize("rule, extra", [("gcv", {}), ("wgcv", {}), ("lcurve", {}), ("discrepancy", {"noise": True})])
def test_no_rule_depends_on_the_scale_of_the_data(projected, rule, extra):
    p = projected
    options = rule_options(p, rule, extra)
    options.pop("rows")
    mu, info = bandqr.regparam(p["gamma"], p["delta"], p["b"], "lower", rule, **options)
    for power in (-1000, -520, 520, 1000):
        scaled = {k: np.ldexp(v, power) if k == "noise" else v for k, v in options.items()}
        mu_p, info_p = bandqr.regparam(p["gamma"], p["delta"], np.ldexp(p["b"], power), "lower", rule, **scaled)
        assert mu_p == mu and info_p.rhoChosen == np.ldexp(info.rhoChosen, power), power
    assert bandqr.regparam(np.ldexp(p["gamma"], 600), np.ldexp(p["delta"], 600), p["b"], "lower", rule,
                           **options).mu == np.ldexp(mu, 600)
    for factor in (1e-160, 1e-155, 1e155, 1e160):
        scaled = {k: v * factor if k == "noise" else v for k, v in options.items()}
        assert np.isclose(bandqr.regparam(p["gamma"], p["delta"], p["b"] * factor, "lower", rule, **scaled).mu,
                          mu, rtol=1e-6), factor


def test_the_toolbox_in_octave_gives_the_same_bits(octave, projected):
    # The same doubles in, the same C++ core: every rule's mu and grid bit
    # for bit, either shape.
    p = projected
    cases = [("lower", "gcv", ""), ("lower", "wgcv", ""), ("lower", "modgcv", ", 'rows', 60"),
             ("lower", "lcurve", ""), ("lower", "discrepancy", ", 'noise', noise, 'tau', 1.1"),
             ("lower", "optimal", ", 'xtrue', xtrue"), ("lower", "0.01", ""),
             ("upper", "gcv", ", 'points', 37, 'range', [1e-6 1]"), ("upper", "wgcv", ", 'weight', 0.5")]
    code = (f"gamma = hex2num({hex_list(p['gamma'])}); delta = hex2num({hex_list(p['delta'])}); "
            f"b = hex2num({hex_list(p['b'])}); noise = hex2num({hex_list([p['noise']])}); "
            f"xtrue = hex2num({hex_list(p['xtrue'])}); warning('off', 'all'); "
            "put = @(v) printf('%s\\n', strjoin(cellstr(num2hex(v(:)))', ','));")
    for shape, rule, options in cases:
        method = rule if rule[0].isdigit() else f"'{rule}'"
        d = "delta(1:end-1)" if shape == "upper" else "delta"
        rhs = "b(1:end-1)" if shape == "upper" else "b"
        code += (f"[mu, info] = bandqr_regparam(gamma, {d}, {rhs}, '{shape}', {method}{options}); "
                 "put([mu; info.rhoChosen; info.etaChosen; info.gcvChosen; info.weight; info.omega]); "
                 f"put({'[]' if rule[0].isdigit() else '[info.mu; info.rho; info.gcv; info.curvature]'});")
    octave_lines = octave(code).rstrip("\n").split("\n")
    assert len(octave_lines) == 2 * len(cases)
    for c, (shape, rule, options) in enumerate(cases):
        method = float(rule) if rule[0].isdigit() else rule
        keywords = {"rows": 60} if "rows" in options else {}
        if "noise" in options:
            keywords.update(noise=p["noise"], tau=1.1)
        if "xtrue" in options:
            keywords["xtrue"] = p["xtrue"]
        if "points" in options:
            keywords.update(points=37, range=(1e-6, 1.0))
        if "weight" in options:
            keywords["weight"] = 0.5
        upper = shape == "upper"
        mu, info = bandqr.regparam(p["gamma"], p["delta"][:-1] if upper else p["delta"],
                                   p["b"][:-1] if upper else p["b"], shape, method, **keywords)
        grid = np.concatenate([info.mu, info.rho, info.gcv, info.curvature])
        ours = [[mu, info.rhoChosen, info.etaChosen, info.gcvChosen, info.weight, info.omega],
                [] if info.method == "fixed" else grid]
        if info.method == "fixed":
            assert np.isnan(grid).all()
        for line, value in zip(octave_lines[2 * c:2 * c + 2], ours):
            assert_same(value, doubles(["0x" + h for h in line.split(",") if h]), f"{shape} {rule}")


def test_python_threads_at_once_give_the_single_thread_bits():
    generator = np.random.default_rng(5)
    n = 3000
    gamma, delta = 0.5 ** np.linspace(0, 30, n), 0.3 * 0.5 ** np.linspace(0, 30, n)
    b = np.cos(np.arange(n + 1.0)) * 0.9 ** np.arange(n + 1.0) + 1e-6 * generator.standard_normal(n + 1)
    rules = [("gcv", {}), ("wgcv", {}), ("lcurve", {}), ("discrepancy", {"noise": 3e-5})]

    def run(threads):
        return [bandqr.regparam(gamma, delta, b, "lower", rule, threads=threads, **extra) for rule, extra in rules]
    expected = run(1)
    failures = []

    def calls(threads):
        for _ in range(3):
            for (mu, info), (mu1, info1) in zip(run(threads), expected):
                if not (mu == mu1 and all(same_doubles(info[q], info1[q])
                                          for q in ("mu", "rho", "eta", "gcv", "curvature", "omega"))):
                    failures.append(threads)
    at_once(calls, (1, 0, 2))
    assert not failures


def test_the_gil_is_released_while_the_choice_runs():
    generator = np.random.default_rng(1)
    n = 100000
    args = (0.5 + generator.random(n), generator.random(n), generator.standard_normal(n + 1), "lower", "lcurve")
    assert_lets_python_run(lambda: bandqr.regparam(*args, threads=1))    # about half a second


def test_flat_and_edge_choices_warn_and_the_warnings_can_be_filtered(projected):
    p = projected
    args = (p["gamma"], p["delta"], p["b"], "lower")
    with pytest.warns(bandqr.EdgeWarning) as caught:
        mu, info = bandqr.regparam(*args, "gcv", rows=M, range=(1e-9, 1e-7), points=5)
    assert info.edge and mu == 1e-7 and "edge" in info.how and info.evaluations == 0
    caught = [w for w in caught if w.category is bandqr.EdgeWarning]
    assert len(caught) == 1 and issubclass(caught[0].category, bandqr.ChoiceWarning)
    assert issubclass(bandqr.ChoiceWarning, UserWarning) and caught[0].category.which == "edge"
    assert str(caught[0].message) == ("regparam: the gcv choice mu = 1e-07 lies on the edge of the grid "
                                      "[1e-09, 1e-07] or beyond; the rule's optimum may lie outside it "
                                      "(info.edge; widen range).")
    assert caught[0].filename == __file__
    # 20 steps of a problem of 1000 data, counted as rows: GCV is flat.
    rhs = np.r_[p["b"][0], np.zeros(20)]
    with pytest.warns(bandqr.FlatWarning, match=r"^regparam: the gcv function is flat to within 1% over more than "
                      r"half of the grid, so its choice mu = \S+ means little \(info\.flat\)\.$"):
        flat = bandqr.regparam(p["gamma"][:20], p["delta"][:20], rhs, "lower", "gcv", rows=1000).info
    assert flat.flat
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        warnings.simplefilter("ignore", bandqr.ChoiceWarning)
        assert bandqr.regparam(*args, "lcurve", range=(1.0, 10.0), points=7).info.edge
        # A discrepancy root below the grid is found all the same.
        out = bandqr.regparam(*args, "discrepancy", noise=p["noise"], range=(1.0, 10.0)).info
        inside = bandqr.regparam(*args, "discrepancy", noise=p["noise"]).info
        assert not inside.flat and not bandqr.regparam(*args, "lcurve").info.flat
    assert out.edge and np.isclose(out.chosen, inside.chosen, rtol=1e-10)
    assert np.isclose(out.rhoChosen, p["noise"], rtol=1e-13)


def test_the_core_says_why_no_mu_can_be_chosen(projected):
    p = projected
    args = (p["gamma"], p["delta"], p["b"], "lower")
    rho0 = bandqr.regparam(*args, "gcv").info.rho0
    beta1 = p["b"][0]
    close = rho0 * (1 - 1e-9)
    digits = 6
    while f"{close:.{digits}g}" == f"{rho0:.{digits}g}":
        digits += 1
    cases = [
        (dict(noise=2 * beta1), f"tau*noise = {2 * beta1:.6g} is outside [rho(0), norm(b)) = [{rho0:.6g}, "
                                f"{beta1:.6g}), the residual norms that a mu attains; no mu meets the discrepancy "
                                "principle."),
        (dict(noise=close), f"tau*noise = {close:.{digits}g} is outside [rho(0), norm(b)) = [{rho0:.{digits}g}, "
                            f"{beta1:.{digits}g}), the residual norms that a mu attains; no mu meets the "
                            "discrepancy principle."),
    ]
    for options, message in cases:
        with pytest.raises(ValueError) as raised:
            bandqr.regparam(*args, "discrepancy", **options)
        assert str(raised.value) == message
    failures = [
        ((0 * p["gamma"], 0 * p["delta"], p["b"], "lower", "gcv"), {},
         "gamma and delta are all zero: B = 0 gives y = 0 for every mu, so no mu can be chosen."),
        ((p["gamma"], p["delta"], 0 * p["b"], "lower", "lcurve"), {},
         "b is zero: y = 0 for every mu, so no mu can be chosen."),
        (args + ("lcurve",), {"range": (1e300, 1e301)},
         "no mu of the grid [1e+300, 1e+301] gives a finite value of the rule; choose another range."),
    ]
    for arguments, options, message in failures:
        with pytest.raises(ValueError) as raised:
            bandqr.regparam(*arguments, **options)
        assert str(raised.value) == message


def test_a_numerically_singular_b_attains_a_small_target():
    # y has lost its digits at mu = 0 (cond about 2.2^60), yet rho(0) is the
    # least-squares residual 0, so any target in (0, ||b||) is attained.
    n = 60
    gamma = 1 + 0.1 * np.cos(np.arange(1, n + 1))
    delta = 2.2 + 0.1 * np.sin(np.arange(1, n))
    b = np.cos(3 * np.arange(1, n + 1)) / np.sqrt(n)
    mu, info = bandqr.regparam(gamma, delta, b, "upper", "discrepancy", noise=0.01 * np.linalg.norm(b))
    assert info.rho0 == 0 and mu > 0 and np.isclose(info.rhoChosen, 0.01 * np.linalg.norm(b), rtol=1e-12)


def test_method_and_option_names_and_text_values_in_any_case(projected):
    p = projected
    args = (p["gamma"], p["delta"], p["b"], "lower")
    mu, info = bandqr.regparam(*args, "discrepancy", noise=p["noise"], rows=M)
    assert_same(bandqr.regparam(*args, "DisCrepancy", NOISE=p["noise"], Rows=M).mu, mu)
    assert bandqr.regparam(*args, "Discrepancy", noise=p["noise"]).info.method == "discrepancy"
    assert_same(bandqr.regparam(*args, np.float32(0.5)).mu, 0.5)
    assert_same(bandqr.regparam(*args, 2).mu, 2.0)


METHODS = "'wgcv', 'gcv', 'modgcv', 'discrepancy', 'lcurve', 'optimal' or a fixed mu >= 0"
BASE = dict(gamma=[1.0, 0.5, 0.25], delta=[0.3, 0.2, 0.1], b=[1.0, 0.5, 0.2, 0.1], shape="lower", method="gcv")
ERRORS = [
    (dict(shape="side"), ValueError, r"^shape must be 'upper' or 'lower', not 'side'$"),
    (dict(gamma=[1.0, np.nan, 1.0]), ValueError, r"^gamma must have finite entries, not nan \(gamma\[1\]\)$"),
    (dict(gamma=[]), ValueError, r"^gamma must have at least one entry$"),
    (dict(gamma=["a", "b", "c"]), TypeError, r"^gamma must hold real numbers"),
    (dict(delta=[0.3, 0.2]), ValueError, r"^delta must have n = 3 entries for a lower \(n\+1\)-by-n B"),
    (dict(delta=[0.3, np.inf, 0.1]), ValueError, r"^delta must have finite entries, not inf \(delta\[1\]\)$"),
    (dict(shape="upper"), ValueError, r"^delta must have n-1 = 2 entries for a square n-by-n B"),
    (dict(b=[1.0, 0.5, 0.2]), ValueError, r"^b must have n\+1 = 4 entries for a lower \(n\+1\)-by-n B of n = 3, not 3$"),
    (dict(b=[1.0, 0.5, 0.2, -np.inf]), ValueError, r"^b must have finite entries, not -inf \(b\[3\]\)$"),
    (dict(method="aic"), ValueError, rf"^method must be {METHODS}, not 'aic'$"),
    (dict(method=-3), ValueError, rf"^method must be {METHODS}, not -3.0$"),
    (dict(method=np.nan), ValueError, rf"^method must be {METHODS}, not nan$"),
    (dict(method=[1, 2]), TypeError, rf"^method must be {METHODS}, not list$"),
    (dict(method=True), TypeError, rf"^method must be {METHODS}, not bool$"),
    (dict(method=1j), TypeError, rf"^method must be {METHODS}, not complex$"),
    (dict(method="discrepancy"), ValueError, r"^method 'discrepancy' needs the option noise, the norm of the noise in b$"),
    (dict(method="optimal"), ValueError, r"^method 'optimal' needs the option xtrue, the true solution \(3 entries\)$"),
    (dict(method="optimal", xtrue=[1.0, 2.0]), ValueError, r"^xtrue must have 3 entries \(one per column of B\), not 2$"),
    (dict(method="optimal", xtrue=[1.0, 2.0, np.nan]), ValueError, r"^xtrue must have finite entries$"),
    (dict(method="optimal", xtrue=np.ones((3, 3))), ValueError, r"^xtrue must be a vector"),
    (dict(noise=-1), ValueError, r"^noise must be a positive finite scalar, the norm of the noise in b, not -1.0$"),
    (dict(noise="1"), TypeError, r"^noise must be a positive finite scalar, the norm of the noise in b, not str$"),
    (dict(noise=[1.0, 2.0]), TypeError, r"^noise must be .*, not list$"),
    (dict(tau=0), ValueError, r"^tau must be a positive finite scalar, not 0.0$"),
    (dict(tau=np.inf), ValueError, r"^tau must be a positive finite scalar, not inf$"),
    (dict(weight=0), ValueError, r"^weight must be a scalar in \(0, 1\], not 0.0$"),
    (dict(weight=1.5), ValueError, r"^weight must be a scalar in \(0, 1\], not 1.5$"),
    (dict(rows=2.5), TypeError, r"^rows must be a positive integer, the number of data, not float$"),
    (dict(rows=0), ValueError, r"^rows must be a positive integer, the number of data, not 0$"),
    (dict(rows=True), TypeError, r"^rows must be a positive integer, the number of data, not bool$"),
    (dict(range=(1, 1)), ValueError, r"^range must be a pair \(mu_min, mu_max\) with 0 < mu_min < mu_max < inf, not \[1.0, 1.0\]$"),
    (dict(range=(0, 1)), ValueError, r"^range must be a pair .*, not \[0.0, 1.0\]$"),
    (dict(range=(1, 2, 3)), ValueError, r"^range must be a pair .*, not \[1.0, 2.0, 3.0\]$"),
    (dict(range=(1, np.inf)), ValueError, r"^range must be a pair"),
    (dict(range="wide"), TypeError, r"^range must be a pair .*, not str$"),
    (dict(points=2), ValueError, r"^points must be an integer from 3 to 1e6, not 2$"),
    (dict(points=10 ** 6 + 1), ValueError, r"^points must be an integer from 3 to 1e6, not 1000001$"),
    (dict(points=50.5), TypeError, r"^points must be an integer from 3 to 1e6, not float$"),
    (dict(threads=-1), ValueError, r"^threads must be an integer >= 0, not -1$"),
    (dict(nosie=1), TypeError, r"^regparam: unknown option 'nosie'; the options are noise, tau, weight, rows, "
                               r"range, points, xtrue, threads$"),
    (dict(reorth=True), TypeError, r"^regparam: unknown option 'reorth'"),
    (dict(noise=1.0, Noise=2.0), TypeError, r"^regparam: option 'noise' given twice \(also as 'Noise'\)$"),
    # the first argument that does not fit is the one reported
    (dict(b=[1.0], method="aic", points=1), ValueError, r"^b must have"),
    (dict(method="aic", points=1), ValueError, r"^method must be"),
]


@pytest.mark.parametrize("changes, error, message", ERRORS)
def test_argument_errors_name_the_argument(changes, error, message):
    arguments = {**BASE, **changes}
    positional = [arguments.pop(name) for name in ("gamma", "delta", "b", "shape", "method")]
    with pytest.raises(error, match=message):
        bandqr.regparam(*positional, **arguments)
