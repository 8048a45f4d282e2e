# SPDX-License-Identifier: BSD-3-Clause
"""The choice of the Tikhonov parameter mu of a bidiagonal problem."""
import numpy as np

from . import _core
from ._arguments import text, threads_of, warn_if_cut
from ._choice import REGPARAM_OPTIONS, choice_info, method_of, one_spelling, options_of, rule_settings, warn_choice
from ._results import RegparamResult

__all__ = ["regparam"]


@one_spelling("regparam", REGPARAM_OPTIONS)
def regparam(gamma, delta, b, shape, method, *, noise=None, tau=1, weight=None, rows=None, range=None,
             points=100, xtrue=None, threads=None, **options):
    """Choose mu for min ||B @ y - b||^2 + mu^2*||y||^2, B bidiagonal, by a rule.

    B is the bidiagonal matrix of diagonal gamma and off-diagonal delta
    (shape 'upper': n-by-n, B[i, i+1] = delta[i]; 'lower': (n+1)-by-n,
    B[i+1, i] = delta[i], as gkb makes it).  With rho(mu) = ||B @ y - b||,
    eta(mu) = ||y|| and t(mu) the trace of the influence matrix
    B (B'B + mu^2 I)^-1 B', the rules (method, in any case) are:

    'gcv'          the minimiser of G(mu) = rho^2/(m - w*t(mu))^2, m the rows
                   of B unless rows says otherwise, w the weight (1, or
                   weight); m - w*t is formed without the cancellation of
                   m - t near t = m, and G is NaN where it is not positive,
                   and where m - w*t < 1 while rho is within 2^10 n eps ||b||
                   of the rounding of B @ y - b (a square B at small mu,
                   which fits b: G is rounding there, not determined).
    'wgcv'         weighted GCV with the adaptive weight w = min(1, omega)
                   unless weight fixes it: omega is the weight for which
                   G_omega is stationary at mu = sigma_min(B),
                   omega = N'*m/(N'*t - 2*t'*N), N = rho^2, ' = d/dmu, all
                   at sigma_min (sigma_min by bisection on Sturm counts of
                   the Golub-Kahan tridiagonal form of B, O(n) a count;
                   N' = -mu^2*d(eta^2)/dmu from the sweep, t' from O(n)
                   recurrences on the rows of R^-1).
    'modgcv'       GCV with m the rows of A: here the same as 'gcv' unless
                   rows gives them (hybrid knows them).
    'lcurve'       the L-curve's corner: the largest curvature of
                   (log rho, log eta) among its interior local maxima on the
                   grid, leaving out the points where the curve stalls (it
                   moves, per unit of log mu, less than 1/100 of its fastest);
                   without an interior local maximum the largest value.
                   With a range reaching beyond [eps*s, s] (the default
                   grid), where the curve has only its flat ends, the
                   corner is sought over the part within it, on a grid as
                   dense as the range's or the default's (at most points);
                   info's grid is the range's.
    'discrepancy'  rho(mu) = tau*noise (noise required), the root in log mu
                   by safeguarded Newton; a ValueError where tau*noise lies
                   outside [rho(0), ||b||), the residual norms a finite mu
                   attains.
    'optimal'      the minimiser of ||y(mu) - xtrue|| (xtrue required, in y's
                   coordinates: V.T @ x_true after gkb): the reference the
                   other rules are judged against.
    a number >= 0  that mu, fixed.

    Every rule is evaluated on a log-spaced grid first, in one compiled call
    (the sweep of tikhonov, O(n) per mu), so that a rule with several local
    extrema is searched as a whole; the grid's best point is then refined
    between its two neighbours by a bracketing search in log mu that
    evaluates a batch of mu per round, to a bracket of 1e-10 in log mu or
    until the rule's values in it agree to rounding (the discrepancy's root
    to 4*eps in log mu).  A choice on the grid's first or last point is not
    refined: info.edge is True and an EdgeWarning says so (a discrepancy
    root beyond the grid is still found, info.edge True).  Where the rule's
    function is within 1% of its best over more than half of the grid
    (judged on every eighth point or so), info.flat is True and a
    FlatWarning says its choice means little.  Both are ChoiceWarnings
    (UserWarning), which warnings.filterwarnings can silence.  B and b are
    scaled by powers of two inside, so nothing under- or overflows: b times
    a power of two leaves mu as it is, B times one scales mu.  The choice
    runs with the GIL released.

    Parameters
    ----------
    gamma, delta, b : array_like
        B and the right-hand side, as tikhonov takes them (finite values).
    shape : {'upper', 'lower'}
        The form of B, in any case.
    method : str or float
        The rule, above.
    noise : float, optional
        The norm of the noise in b (> 0); 'discrepancy' needs it.
    tau : float, default 1
        The discrepancy's safety factor (> 0).
    weight : float, optional
        The weight w of (weighted) GCV, in (0, 1]; default 1 ('wgcv':
        adaptive).
    rows : int, optional
        The number of data m of GCV (>= 1); default the rows of B.
    range : tuple of float, optional
        The grid's ends (mu_min, mu_max), 0 < mu_min < mu_max; default
        [eps*s, s], s = max|gamma| + max|delta|, a bound of ||B||_2 within
        a factor 2.
    points : int, default 100
        The grid's points, 3 to 1e6.
    xtrue : array_like, optional
        The true solution, n entries; 'optimal' needs it.
    threads : int, optional
        The threads of the sweep (0: automatic; default BANDQR_NUM_THREADS
        where set, else 0); no result depends on it.
    **options
        The options above, their names in any case (Noise=...); one given
        twice, in two cases (tau=1, TAU=3), is a TypeError, as in the toolbox.

    Returns
    -------
    RegparamResult
        The named tuple (mu, info), with status, success and message:
        mu : float, the chosen mu.
        info : Info with
            method          the rule ('fixed' for a number)
            mu              (points,) the grid
            rho, eta        (points,) rho and eta on the grid (the L-curve)
            trace           (points,) t(mu)
            residualTrace   (points,) mB - t(mu), mB the rows of B
            gcv             (points,) G(mu) with the weight and rows in use
            curvature       (points,) the L-curve's curvature
            discrepancy     (points,) rho - tau*noise (None without noise)
            error           (points,) ||y - xtrue||/||xtrue|| ('optimal', else None)
            chosen          the chosen mu (= mu)
            rhoChosen, etaChosen, traceChosen, residualTraceChosen,
            gcvChosen, curvatureChosen, errorChosen
                            those at mu (errorChosen None but for 'optimal')
            index           the grid point of the grid's choice, 0-based (None
                            for a fixed mu)
            edge, flat      bool, as above
            unattained      False (True only in hybrid's steps)
            how             how mu was chosen, in words
            evaluations     batches of mu of the refinement
            rows, weight    m and w of the GCV function in use
            omega, sigmaMin 'wgcv': omega and sigma_min(B) (else NaN)
            target          tau*noise (None without noise)
            rho0            rho(0), the least-squares residual norm
        plot(info, 'lcurve') and plot(info, 'gcv') draw it.

    Raises
    ------
    TypeError
        An argument or option of the wrong kind, an unknown option.
    ValueError
        A value that does not fit, naming it; a choice that cannot be made
        (tau*noise outside [rho(0), ||b||), B = 0, b = 0, a grid without a
        finite value of the rule), with the toolbox's message.

    Warns
    -----
    FlatWarning
        Where the rule's function is flat: its choice means little.
    EdgeWarning
        Where the choice lies on the grid's edge.
    PrecisionWarning
        Where gamma, delta or b hold long doubles, cut to float64.

    See Also
    --------
    tikhonov : The solutions and the rules' quantities on a grid of mu.
    hybrid : The choice at every step of a bidiagonalisation, and a stop.
    plot : Draws the info, the choice marked.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> n = 200; t = (np.arange(1, n + 1) - 0.5) / n
    >>> A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n   # a Gaussian blur
    >>> e = 1e-3 * np.cos(37 * np.arange(1, n + 1))                          # the noise
    >>> b = A @ np.sin(np.pi * t) + e
    >>> gamma, delta, beta1, V, U, run = bandqr.gkb(A, b, 40)
    >>> rhs = np.r_[beta1, np.zeros(40)]
    >>> mu, info = bandqr.regparam(gamma, delta, rhs, "lower", "wgcv")
    >>> mu_g = bandqr.regparam(gamma, delta, rhs, "lower", "gcv").mu
    >>> mu_d = bandqr.regparam(gamma, delta, rhs, "lower", "discrepancy", noise=np.linalg.norm(e)).mu
    >>> x = V @ bandqr.tikhonov(gamma, delta, rhs, mu, "lower").X[:, 0]
    >>> bool(np.linalg.norm(x - np.sin(np.pi * t)) < 0.02 * np.linalg.norm(np.sin(np.pi * t)))
    True
    >>> info.flat, info.edge, info.how
    (False, False, 'grid, refined by a bracketing search')
    >>> ax = bandqr.plot(info, "gcv")                    # doctest: +SKIP
    """
    for value, name in ((gamma, "gamma"), (delta, "delta"), (b, "b")):
        warn_if_cut(value, name)
    lower, gamma, delta, b = _core.problem(gamma, delta, b, text(shape))
    method = method_of(method)
    given = dict(noise=noise, tau=tau, weight=weight, rows=rows, range=range, points=points, xtrue=xtrue,
                 threads=threads)
    opts = options_of("regparam", REGPARAM_OPTIONS, given, options)
    n = gamma.size
    settings = rule_settings(opts, method)
    if method.name == "discrepancy" and opts.noise is None:
        raise ValueError("method 'discrepancy' needs the option noise, the norm of the noise in b")
    if method.name == "optimal" and opts.xtrue is None:
        raise ValueError(f"method 'optimal' needs the option xtrue, the true solution ({n} entries)")
    if opts.xtrue is not None:
        if opts.xtrue.size != n:
            raise ValueError(f"xtrue must have {n} entries (one per column of B), not {opts.xtrue.size}")
        if not np.any(opts.xtrue):
            raise ValueError("xtrue must not be zero (the error is relative to it)")
        settings["xtrue"] = opts.xtrue
    settings["threads"] = threads_of(opts.threads)
    r = _core.choose(gamma, delta, b, lower, method.rule, settings)
    if r["failure"]:
        raise ValueError(r["message"])
    info = choice_info(method, r, settings, n + lower)
    warn_choice("regparam", info, 2)
    return RegparamResult(info.chosen, info)
