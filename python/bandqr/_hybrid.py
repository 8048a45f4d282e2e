# SPDX-License-Identifier: BSD-3-Clause
"""The hybrid solver: Golub-Kahan bidiagonalisation of A with mu chosen at
every step, and a rule that stops the run."""
import math
import warnings

import numpy as np

from . import _core
from ._arguments import image_of, image_shape, threads_of, warn_if_cut
from ._complex import inner
from ._choice import (HYBRID_OPTIONS, CollapseWarning, FittedWarning, MaxStepsWarning, UnattainedWarning,
                      choice_info, method_of, one_spelling, options_of, rule_settings, warn_choice)
from ._general_form import standard_form_of, transform
from ._gkb import _bidiagonalise, _grown, _rhs, _steps, steps_in_budget
from ._norm import norm2
from ._operator import _is_dask_array, _is_sparse, as_operator
from ._progress import check_callback, report
from ._results import HybridResult, Info

__all__ = ["hybrid"]

_COLUMN = _core.history_columns


@one_spelling("hybrid", HYBRID_OPTIONS)
def hybrid(A, b, k=None, method="wgcv", *, noise=None, tau=1, weight=None, rows=None, range=None, points=100,
           xtrue=None, reorth=None, L=None, x0=None, nullspace=None, imagesize=None, stop=None, stoptol=1e-6,
           window=3, tol=0, display="off", callback=None, threads=None, **options):
    """Tikhonov regularisation of A @ x = b by Golub-Kahan bidiagonalisation, mu chosen at every step.

    Runs gkb's bidiagonalisation of A started from b and after each step j
    chooses mu for the projected problem

        min ||B_j @ y - [beta1, 0, ..., 0]||^2 + mu^2*||y||^2,

    B_j the lower bidiagonal (j+1)-by-j matrix so far, by the rule method,
    then asks the stopping rule whether to go on.  x = V_j @ y of the step
    returned minimises ||A @ x - b||^2 + mu^2*||x||^2 over the Krylov space
    span(V_j); with j = n steps (m > n) it is the Tikhonov solution of the
    whole problem.  By default mu is chosen by weighted GCV with the
    adaptive weight and the run stops by itself where the GCV function of
    the whole problem no longer improves.

    method (in any case):
    'wgcv'         (default) weighted GCV on the projected problem,
                   G_w(mu) = rho^2/(m - w*t(mu))^2 with m = j + 1, the rows
                   of B_j (rows overrides), and the adaptive weight: omega_j
                   is the weight for which G_omega of B_j is stationary at
                   mu = sigma_min(B_j), and the weight used at step j is the
                   mean of min(1, omega_1), ..., min(1, omega_j) (weight
                   fixes it); see regparam.
    'gcv'          GCV on the projected problem, m = j + 1 at step j (rows
                   sets a fixed m).
    'modgcv'       GCV with m the rows of A (rows overrides).
    'discrepancy'  rho_j(mu) = tau*noise (noise required); a step whose
                   rho_j(0), the least-squares residual on span(V_j), is
                   still above tau*noise records mu_j = 0 and
                   info.unattained[j-1] True.
    'lcurve'       the L-curve's corner of the projected problem.
    'optimal'      the mu minimising ||x_j(mu) - x_true|| (xtrue required),
                   from the projected problem: the reference research users
                   judge the other rules by.
    a number >= 0  that mu at every step (0: LSQR on the Krylov space; with
                   stop='discrepancy' LSQR stopped by the discrepancy
                   principle).
    Each step's choice is one compiled call (choice/hybridStep.h) on
    regparam's log-spaced grid, searched from the last step's mu (GCV's
    rules by branch and bound on the grid's points, which cannot miss a
    point of the whole grid that beats the one found; the discrepancy by
    bisection on the grid), then refined; the GIL is released while it runs.

    The stopping rule, stop (k becomes a maximum):
    'gcv'          (default for 'wgcv', 'gcv', 'modgcv', and a fixed mu
                   without noise) G_j = rho_j^2/(m - t_j(mu_j))^2, the GCV
                   function of the whole problem at each step's solution (m
                   the rows of A, t_j the trace of the projected influence
                   matrix at mu_j): stop when G is flat against the step
                   before, |G_j - G_(j-1)|/G_(j-1) < stoptol, or
                   when G has not come below its smallest
                   value for window steps; the solution of the step of the
                   smallest G is returned.  Where the rule chooses mu, the
                   steps are judged from the first whose mu damps about
                   half a filter factor (>= 1/2 - 1/16), and a step
                   whose damping falls to below a hundredth of the step
                   before's (the projected rule has collapsed to its
                   unregularised end) ends the run and is not returned.
                   With a fixed mu every step counts.
    'discrepancy'  (default for 'discrepancy', and a fixed mu with noise)
                   where the rule chooses mu, stop at the first step whose
                   solution meets rho_j <= tau*noise and whose solution at
                   its mu has settled (a relative change below 1e-4 from
                   the step before's at the same mu, info.change): x is
                   then Tikhonov's at the principle's mu on the whole A;
                   with a fixed mu, the first step that meets it.
    'change'       stop at the first step j >= 2 whose solution changes by
                   less than stoptol relative (tol > 0 sets it too, as
                   before), never while the discrepancy is unattainable.
    'none'         (default for 'lcurve' and 'optimal') run k steps.
    The run also ends at a breakdown (see gkb) or after min(m, n) steps.

    General form.  With L (and x0) the run solves

        min ||A @ x - b||^2 + mu^2*||L @ (x - x0)||^2

    by a transformation to standard form, done implicitly (no n-by-n matrix,
    no factorisation of A; see gkb): a square invertible L (a matrix, or an
    object with solve and solve_t) by priorconditioning, A L^-1 with x =
    x0 + L^-1 ybar; an L of p < n rows by the A-weighted generalised
    inverse, x = x0 + x_N + L_A^+ ybar, x_N the part in null(L) fitted
    without penalty.  Built-in L by name: 'derivative1' and 'derivative2'
    ((n-1)-by-n and (n-2)-by-n differences, null spaces the constants and
    the linear functions), 'laplacian2d' (the 5-point Laplacian of an image
    of imagesize, zero boundary values, square) and 'gradient2d' (the
    stacked first differences of an image, null space the constants);
    images are in NumPy's order: x comes back as an array of shape
    imagesize, its pixels in C order (x.ravel() is the vector A acts on; the
    toolbox's images are in column order, MATLAB's), and b, x0 and xtrue may
    be given as 2-D images (x then has the shape of x0 or xtrue).  rho is then ||A x - b|| and eta ||L (x - x0)|| (the
    L-curve draws that); the n - p degrees of freedom of x_N come off the
    rows of A in G (and off rows), m - (n - p) - t, while the projected count
    j + 1 already leaves them out: the compiled choice is given n - p as its
    nullity.  'optimal' needs the standard form; xtrue with L costs one
    solution of n entries a step.  info.form says which form ran (gkb's
    info.form).

    Parameters
    ----------
    A : array-like, sparse matrix or array, LinearOperator or dask array
        As gkb takes it: only products A @ v and A.T @ u are formed (by
        dask, on a dask.distributed cluster where a Client is active).
        Complex A or b give a complex x by the same rules and stops (B is
        real); x0 and xtrue may be complex.
    b : array_like
        The data, m finite values, real or complex (or a 2-D image).
    k : int >= 1 or None
        The most steps.  None: with a stopping rule, as many as it needs, at
        most min(m, n) and what a budget of 1 GiB holds of the bases V and
        U (k <= (2**27 - m)/(m + n)); without one (stop 'none', the default
        of 'lcurve' and 'optimal') min(m, n, 100).
    method : str or float, default 'wgcv'
        The rule of mu at each step (above), in any case, or a fixed mu.
    noise, tau, weight, rows, range, points, xtrue : optional
        As regparam's (range: of every step's grid; rows: m of the GCV
        rules; xtrue: n entries, the true solution, which also gives
        info.error).
    reorth : bool or str, optional
        True or 'full', 'partial', False or 'none': how U and V are kept
        orthonormal (see gkb).  Not given: 'full' while a full pass (4 j
        (m + n) flops at step j) costs less than the two products with A
        (4 nnz(A), m n for a dense A), for at least 100 steps (100 for a
        LinearOperator), then 'partial', the bounds kept from the start
        (info.gkb.reorth 'full+partial' where it turned).
    L, x0, nullspace, imagesize : optional
        General form (below, and gkb).
    stop : str, optional
        The stopping rule, default by method (above).
    stoptol : float, default 1e-6
        The tolerance of 'gcv' and 'change'.
    window : int, default 3
        The steps of 'gcv' after a minimum.
    tol : float, default 0
        Deprecated (a DeprecationWarning): stop='change' with stoptol=tol
        (info.stop then reads 'tol'); give stop='change' instead.
    display : {'off', 'iter', 'final'}
        The output: 'iter' prints a line per step (its number, mu_j, rho_j,
        G_j and the error with xtrue), flushed as it is printed; 'final' a
        line at the end.
    callback : callable, optional
        Called as callback(step) after each step, step an Info of that
        step's quantities: step (j), mu, rho, eta, G, weight, change, edge,
        flat, unattained, error (with xtrue), best (the step the run would
        return now, 0-based) and step.x (that step's solution, formed when
        read).  Raising StopIteration ends the run after this step
        (info.stop 'callback', status 99, success False); the rule's best
        step so far is returned.
    threads : int, optional
        The threads of each step's compiled choice (0: as many as pay;
        default BANDQR_NUM_THREADS where set, else 0); no result depends on
        it.
    **options
        The options above, their names in any case (Noise=...); one given
        twice, in two cases (tau=1, TAU=3), is a TypeError, as in the toolbox.

    Returns
    -------
    HybridResult
        The named tuple (x, mu, info), with nit, status, success and
        message as SciPy's results have them:
        x : (n,), or the image's shape, the solution of the step returned
            (zeros where no step was possible: b = 0 or A.T @ b = 0; x0 +
            x_N where that fits the data to tau*noise already).
        mu : float, that step's mu (NaN without a step; inf where x0 + x_N
            fits the data, the discrepancy principle's limit).
        info : Info with (j the steps done; arrays of j entries, entry i
               for step i + 1)
            method      the rule ('fixed' for a number)
            steps       j
            rule        the stopping rule that ran: 'gcv', 'discrepancy',
                        'change' or 'none'
            stop        'gcv', 'discrepancy', 'change' (or 'tol' where tol
                        set it), 'k' (k steps), 'size' (min(m, n) steps),
                        'alpha' or 'beta' (a breakdown, see gkb), 'b' (b = 0),
                        'fitted' (x0 + x_N fits the data, no step),
                        'callback' (the callback raised StopIteration)
            message     the same in words ('... steps, as requested.' where k
                        was given, '... steps, the most allowed.' where not)
            best        the step returned, 0-based: x = V_j @ y of step
                        best + 1, mu = info.mu[best] (None without a step)
            mu          mu_j, the choice at each step
            rho, eta    ||B_j y_j - [beta1, 0...]|| (= ||A x_j - b|| while U
                        is orthonormal) and ||y_j|| (= ||x_j||)
            G           G_j of the whole problem (every rule)
            weight      the weight used at each step (1 where none)
            error       with xtrue: ||x_j - x_true||/||x_true||, from the
                        projected problem (O(j) a step; in general form from
                        x_j itself, O(n j) a step)
            change      ||x_j - x_(j-1)||/||x_j|| with stop 'change' (else
                        NaN), measured on y
            edge, flat  bool: the step's choice lay on its grid's edge; its
                        rule's function was flat (see regparam)
            unattained  bool: 'discrepancy' only, rho_j(0) above tau*noise
            collapsed   bool: where the rule chooses mu from the data alone
                        (gcv, wgcv, modgcv, lcurve), the step's damping sum
                        mu^2/(s_i^2 + mu^2) fell below a hundredth of the
                        largest of the steps before, that largest at least
                        1: its choice collapsed to the projected problem's
                        unregularised end
            refined     bool: every step's choice is refined
            maxsteps    True where the run ended at its most steps before its
                        stopping rule ended it, and more steps exist
            regparam    the returned step's own choice (the same mu and
                        flags, from the compiled core) as regparam's info,
                        with the rule on its whole grid (None without a step)
            gkb         gkb's info of the bidiagonalisation
            form        the form that ran (gkb's info.form): kind
                        ('standard', 'priorconditioned' or 'transformed'),
                        L, nullity (n - p), rows, back, offset, map, Lnorm
        Where the returned step's choice is flat or on its grid's edge, a
        FlatWarning or EdgeWarning says so; where the run ends badly, an
        UnattainedWarning (no step meets the discrepancy), a MaxStepsWarning
        (info.maxsteps), a CollapseWarning (info.collapsed[best]) or a
        FittedWarning (x0 + x_N fits the data), all ChoiceWarnings.
        plot(info, 'steps') draws the history.

    Raises
    ------
    TypeError, ValueError
        Naming the argument or option that does not fit (tau*noise must be
        below ||b|| in standard form without x0), before the run starts.

    Warns
    -----
    FlatWarning
        Where the returned step's rule is flat: its choice means little.
    EdgeWarning
        Where the returned step's choice lies on its grid's edge.
    DeprecationWarning
        Where tol is given.
    PrecisionWarning
        Where A, b, x0 or xtrue hold long doubles, cut to float64.

    See Also
    --------
    gkb : The bidiagonalisation alone.
    regparam : The choice of mu for a bidiagonal problem.
    plot : Draws the history step by step.
    scipy.sparse.linalg.lsqr : The same Krylov space, damped by a fixed mu.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> n = 300; t = (np.arange(1, n + 1) - 0.5) / n
    >>> A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n   # a Gaussian blur
    >>> x_exact = np.sin(np.pi * t) + (t > 0.5)
    >>> e = 1e-3 * norm2(A @ x_exact) * np.cos(71 * np.arange(1, n + 1)) / np.sqrt(n / 2)
    >>> b = A @ x_exact + e
    >>> x, mu, info = bandqr.hybrid(A, b)                       # wgcv, stops by itself
    >>> xd, mud, infod = bandqr.hybrid(A, b, None, "discrepancy", noise=norm2(e))
    >>> xo, muo, infoo = bandqr.hybrid(A, b, 60, "optimal", xtrue=x_exact)
    >>> info.stop, infod.stop, infoo.stop
    ('gcv', 'discrepancy', 'k')
    >>> bool(norm2(x - x_exact) < 2 * infoo.error[infoo.best] * norm2(x_exact))
    True
    >>> xs, mus, infos = bandqr.hybrid(A, b, None, "wgcv", L="derivative1")   # smooth x
    >>> infos.form.kind, infos.form.nullity
    ('transformed', 1)
    >>> ax = bandqr.plot(infoo, "steps")                         # doctest: +SKIP
    """
    callback = check_callback(callback)
    for value, name in ((A, "A"), (b, "b"), (x0, "x0"), (xtrue, "xtrue")):
        warn_if_cut(value, name)
    (b, _), (x0, x0_shape), (xtrue, xtrue_shape) = image_of(b), image_of(x0), image_of(xtrue)
    op = as_operator(A)
    switch = full_reorthogonalisation_steps(A, op.m, op.n)
    b = _rhs(op, b)
    k_given = k is not None
    k = _steps(max(min(100, op.m, op.n), 1) if k is None else k)
    method = method_of(method)
    given = dict(noise=noise, tau=tau, weight=weight, rows=rows, range=range, points=points, xtrue=xtrue,
                 reorth=reorth, L=L, x0=x0, nullspace=nullspace, imagesize=imagesize, stop=stop, stoptol=stoptol,
                 window=window, tol=tol, display=display, threads=threads)
    opts = options_of("hybrid", HYBRID_OPTIONS, given, options)
    if opts.tol > 0:
        warnings.warn("hybrid: tol is deprecated (to SciPy users it is a solver's tolerance, here it switched the "
                      f"stopping rule); give stop='change', stoptol={opts.tol:g} instead", DeprecationWarning,
                      stacklevel=2)
    settings = rule_settings(opts, method)
    settings["threads"] = threads_of(opts.threads)
    shape = image_shape(opts.imagesize, ("x0", x0_shape), ("xtrue", xtrue_shape))
    prepared = standard_form_of(op, opts.L, opts.x0, opts.nullspace, opts.imagesize)
    start = _core.hybrid_rule(method.name, opts.stop, opts.tol, opts.noise is not None, k_given)
    rule = start["rule"]
    if start["unbounded"]:
        # As many steps as the stopping rule needs, within min(m, n) and the
        # bases' budget (steps_in_budget).
        k = math.inf
    if "discrepancy" in (method.name, rule) and opts.noise is None:
        raise ValueError("method or stop 'discrepancy' needs the option noise, the norm of the noise in b")
    if method.name == "optimal" and opts.xtrue is None:
        raise ValueError("method 'optimal' needs the option xtrue, the true solution")
    x_true = opts.xtrue
    if x_true is not None and x_true.size != op.n:
        raise ValueError(f"xtrue must have {op.n} entries (the columns of A), not {x_true.size}")
    if method.name == "optimal" and prepared is not None and prepared.penalty is not None:
        raise ValueError("method 'optimal' needs the standard form (no L): its error is not one of the projected "
                         "problem")
    if x_true is not None and float(norm2(x_true)) == 0:
        raise ValueError("xtrue must not be zero (the error is relative to it)")
    # General form: the run is on the standard-form problem, whose residual
    # and solution norms are the general form's ||A x - b|| and ||L (x - x0)||.
    op, b, form = transform(op, b, prepared)
    norm_b = float(norm2(b))
    # A prior (x0, and the null space of L) whose residual meets tau*noise
    # already is the discrepancy principle's limit mu -> inf: x = x0 + x_N.
    fitted = opts.noise is not None and settings["target"] >= norm_b
    if fitted and prepared is None:
        raise ValueError(f"tau*noise = {settings['target']:.6g} must be below norm(b) = {norm_b:.6g}; "
                         "else x = 0 fits the data")
    settings.update(dataRows=op.m, stop=rule, window=opts.window, modgcv=method.name == "modgcv",
                    stoptol=opts.tol if opts.tol > 0 and opts.stop is None else opts.stoptol,
                    nullity=form.nullity)
    projected = None          # x_true in the standard form's variables
    if x_true is not None:
        settings["xtrueNorm"] = float(norm2(x_true))
        if form.kind == "standard":
            # x = offset + ybar: the error is that of ybar against x_true - offset.
            projected = x_true - form.offset
            if norm2(projected) > 0:
                settings["xtrueNorm"] = float(norm2(projected))
            elif method.name == "optimal":
                raise ValueError("method 'optimal' needs an xtrue other than x0 (it minimises the error of x - x0)")
            else:
                projected = None  # x_true = x0: the error of each step's x itself

    most = min(k, op.m, op.n) if k_given or rule == "none" else min(op.m, op.n, steps_in_budget(op.m, op.n))
    run = _Run(method, settings, projected, x_true, form, most, opts.display, callback)
    run.shape = shape
    complex_run = op.complex or np.iscomplexobj(b)
    if complex_run:
        run.V = run.V.astype(np.complex128)
    if fitted:
        gkb_info = Info(steps=0, requested=k, stop="fitted", message="", negligible=math.nan, threshold=0.0,
                        reorth=opts.reorth or "full", innerProducts=0, reorthogonalised=0)
        V = np.zeros((form.rows, 0))
    else:
        reorth = ("full+partial", switch) if opts.reorth is None else opts.reorth
        gamma, delta, beta1, V, _, gkb_info = _bidiagonalise(op, b, k, reorth, run.after_step)
    j = gkb_info.steps
    history = run.history[:j]
    # Why the run stopped, in words, its display line and its warnings.
    ended = "callback" if gkb_info.stop == "rule" and run.interrupted else gkb_info.stop
    report = _core.hybrid_report(method.name, rule, ended, gkb_info.message,
                                 opts.tol > 0 and opts.stop is None, k_given, run.best, op.m, V.shape[0],
                                 settings.get("target", 0.0), settings["stoptol"], settings["window"], norm_b,
                                 history, x_true is not None)
    if fitted:
        gkb_info["message"] = report["message"]
    if fitted:
        x, mu, best, regparam = form.back(np.zeros(form.rows)), math.inf, None, None
    elif j == 0:
        x, mu, best, regparam = form.back(np.zeros(form.rows)), math.nan, None, None
    else:
        best = run.best
        mu = float(history[best, _COLUMN["mu"]])
        steps = best + 1
        y = _core.tikhonov(gamma[:steps], delta[:steps], run.rhs[:steps + 1], mu, "lower", [0], 0, None)[0]
        x = form.back(V[:, :steps] @ y[:, 0])
        regparam = _best_choice(method, gamma[:steps], delta[:steps], run.rhs[:steps + 1], settings, history,
                                run.projection[:steps])
        if regparam.error is not None:
            # relative to ||x_true||, as info.error (see _Run)
            regparam.update(error=regparam.error * run.error_scale, errorChosen=regparam.errorChosen * run.error_scale)
    x = np.asarray(x, dtype=np.complex128 if complex_run else np.float64)
    if shape is not None:
        x = x.reshape(shape)            # the image, in C order
    column = {name: history[:, c].copy() for name, c in _COLUMN.items()}
    info = Info(method=method.name, steps=j, stop=report["stop"], message=report["message"], best=best,
                mu=column["mu"],
                rho=column["rho"], eta=column["eta"], G=column["G"], weight=column["weight"],
                change=column["change"], edge=column["edge"] == 1, flat=column["flat"] == 1,
                unattained=column["unattained"] == 1, collapsed=column["collapsed"] == 1,
                refined=np.ones(j, dtype=bool), maxsteps=report["maxsteps"], regparam=regparam, gkb=gkb_info,
                form=form, rule=rule)
    if x_true is not None:
        info["error"] = column["error"]
    if opts.display == "final":
        print(report["final_line"], flush=True)
    if regparam is not None:
        warn_choice("hybrid", regparam, 2)
    for kind, text in report["warnings"]:
        # stacklevel: hybrid's caller
        warnings.warn(text, _RUN_WARNINGS[kind], stacklevel=2)
    return HybridResult(x, mu, info)


# The warnings of a run that ended badly, by the compiled report's names.
_RUN_WARNINGS = {"fitted": FittedWarning, "unattained": UnattainedWarning, "maxsteps": MaxStepsWarning,
                 "collapse": CollapseWarning}


def full_reorthogonalisation_steps(A, m, n):
    """The steps a run with reorth not given reorthogonalises fully before
    it turns to partial reorthogonalisation: from step j on, a full pass
    (4 j (m + n) flops) costs more than the two products with A (4 nnz(A),
    m n for a dense A); at least 100, and 100 for an operator, whose cost
    is not known."""
    if _is_sparse(A):
        cost = A.nnz
    elif _is_dask_array(A) or not (hasattr(A, "matvec") and hasattr(A, "shape")):
        cost = m * n
    else:
        cost = -1
    return _core.full_reorthogonalisation_steps(cost, m, n)


class _Run:
    """What the steps of one run carry: the history (a row per step, the
    columns of _core.history_columns), the right-hand side [beta1, 0...],
    the projection c = V_j.T @ x_true (x_true in the standard form's
    variables, None in general form), the step returned; in general form
    with a true solution, the columns of V so far, for the error of each
    step's x itself (O(n j) a step: the map back to x is no isometry)."""

    def __init__(self, method, settings, projected, x_true, form, kmax, display, callback=None):
        self.rule = method.rule
        self.settings = dict(settings)
        self.projected = projected
        self.history = np.full((kmax, len(_COLUMN)), math.nan)
        self.rhs = np.zeros(kmax + 1)
        self.projection = np.zeros(kmax if projected is not None else 0)
        self.truth = x_true if x_true is not None and projected is None else None
        self.error_scale = 1.0 if projected is None else settings["xtrueNorm"] / float(norm2(x_true))
        self.callback = callback
        self.interrupted = False      # the callback's StopIteration ended the run
        self.keep = self.truth is not None or callback is not None
        self.V = np.zeros((form.rows, min(kmax, 64) if self.keep else 0), order="F")
        self.form = form
        self.best = 0
        self.display = display
        self.has_error = x_true is not None
        self.shape = None             # the image's, that x comes back in

    def after_step(self, gamma, delta, beta1, j, v):
        self.rhs[0] = beta1
        settings = self.settings
        if self.projected is not None:
            # y is real: ||V y - x_true||^2 = ||y - Re c||^2 + ||x_true||^2 - ||Re c||^2, c = V^H x_true.
            self.projection[j - 1] = inner(v, self.projected).real
            settings["xtrue"] = self.projection[:j]
        row, done, _, best, r = _core.hybrid_step(gamma, delta, self.rhs[:j + 1], self.rule, settings,
                                                  self.history[:j - 1])
        if r["failure"]:
            raise ValueError(f"at step {j}: {r['message']}")
        if self.projected is not None:
            # The core's error is relative to ||x_true - offset||, the norm
            # of what ybar is compared with; x's is relative to ||x_true||.
            row[_COLUMN["error"]] *= self.error_scale
        if self.keep:
            if j > self.V.shape[1]:
                self.V = _grown(self.V, 2 * self.V.shape[1])
            self.V[:, j - 1] = v
        if self.truth is not None:
            y = _core.tikhonov(gamma, delta, self.rhs[:j + 1], row[_COLUMN["mu"]], "lower", [0], 0, None)[0][:, 0]
            x = self.form.back(self.V[:, :j] @ y)
            row[_COLUMN["error"]] = norm2(x - self.truth) / norm2(self.truth)
        self.history[j - 1] = row
        self.best = best
        if self.display == "iter":
            if j == 1:
                print("   step          mu         rho           G", flush=True)
            line = "%7d  %10.4g  %10.4g  %10.4g" % (j, row[_COLUMN["mu"]], row[_COLUMN["rho"]], row[_COLUMN["G"]])
            if self.has_error:
                line += "  error %9.4g" % row[_COLUMN["error"]]
            print(line, flush=True)
        if self.callback is not None and report(self.callback, j, row, _COLUMN, best, gamma, delta,
                                                self.rhs[:j + 1], self.V[:, :j], self.form.back, self.has_error,
                                                self.shape):
            self.interrupted = not done
            done = True
        return done


def _best_choice(method, gamma, delta, rhs, settings, history, c):
    """The returned step's own choice as regparam's info: the step made again
    by the compiled core from the history before it (the same mu and flags,
    bit for bit), with the rule's values on its whole grid."""
    j = gamma.size
    step = dict(settings, grid=True)
    if c.size:
        step["xtrue"] = c
    r = _core.hybrid_step(gamma, delta, rhs, method.rule, step, history[:j - 1])[4]
    shown = {name: settings[name] for name in ("target", "rows") if name in settings}
    if "rows" not in shown and method.name == "modgcv":
        shown["rows"] = settings["dataRows"]
    return choice_info(method, r, shown, j + 1)

