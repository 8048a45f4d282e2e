# SPDX-License-Identifier: BSD-3-Clause
"""Tikhonov solutions of a bidiagonal least-squares problem for many mu."""
from . import _core
from ._arguments import text, threads_of, warn_if_cut
from ._results import Info, TikhonovResult

__all__ = ["tikhonov"]


def tikhonov(gamma, delta, b, mu, shape, solutions="all", threads=None, out=None):
    """Solve min ||B @ x - b||^2 + mu[j]^2*||x||^2 for every mu[j] in one call.

    B is the bidiagonal matrix of diagonal gamma and off-diagonal delta: for
    shape 'upper' the n-by-n upper bidiagonal B (B[i, i+1] = delta[i]), for
    'lower' the (n+1)-by-n lower bidiagonal B (B[i+1, i] = delta[i]) that
    Golub-Kahan bidiagonalisation makes (see gkb).  After k steps of gkb
    of A and r, call it with b = [beta1, 0, ..., 0] (k+1 entries) and
    'lower': x = V @ X[:, j] minimises ||A @ x - r||^2 + mu[j]^2*||x||^2
    over the span of V.

    All mu are solved by the compiled sweep, O(n) per mu, several mu at a
    time in SIMD registers and on threads, each X[:, j] bit for bit the
    chain factor_lower/factor_upper, rotate_*_t on [b; 0], subst_upper for
    mu[j].  The GIL is released while it runs.

    Parameters
    ----------
    gamma : array-like, n >= 1 entries
        The diagonal of B.  gamma, delta and b must be finite (ValueError).
    delta : array-like
        Its off-diagonal: n-1 entries ('upper') or n ('lower').
    b : array-like
        The right-hand side: n entries ('upper') or n+1 ('lower').
    mu : array_like or float
        The damping: k >= 1 finite values >= 0 (mu = 0 gives the plain least-squares
        solution, which needs a nonsingular R).
    shape : {'upper', 'lower'}
        The form of B, in any case.
    solutions : 'all' (default), 'none' or indices into mu
        X[:, c] is the solution for mu[solutions[c]] (0-based, any order,
        repeats allowed); 'none' gives an (n, 0) X, the norms and info
        being the same.
    threads : int, optional
        The threads to run on; 0 uses the cores this process may run on
        when the work pays for them.  Default: the environment variable
        BANDQR_NUM_THREADS where set, else 0.  No result depends on it.
    out : ndarray, optional
        An array for X to be written into and returned as X: float64,
        Fortran-ordered, writeable, of shape (n, number of solutions),
        sharing no memory with the inputs.  A loop that keeps one saves
        making (and first touching) a new X at every call.

    Returns
    -------
    TikhonovResult
        The named tuple (X, rho, eta, info):
        X : (n, number of solutions) float64, Fortran-ordered: the solutions.
        rho : (k,) the residual norms ||B @ X[:, j] - b||.
        eta : (k,) the solution norms ||X[:, j]||.
        info : Info with (k,) arrays
            trace          t(mu) = trace(B (B'B + mu^2 I)^-1 B');
            residualTrace  m - t(mu), m the rows of B, formed directly;
            gcv            rho^2 / (m - t(mu))^2, NaN where m - t(mu) = 0;
            dEta2          d(eta^2)/d(mu) = -4 mu ||R^-T x||^2;
            curvature      the curvature of the L-curve (log rho, log eta),
                           positive where it bends towards the origin, NaN
                           at mu = 0.

    Raises
    ------
    TypeError, ValueError
        Naming the argument that does not fit.
    RuntimeError
        If the sweep's threads could not start.

    Warns
    -----
    PrecisionWarning
        Where an argument holds long doubles, cut to float64.

    See Also
    --------
    regparam : The choice of mu by a rule.
    factor_lower : The single-mu chain that X matches bit for bit.
    plot_lcurve : Draws rho against eta.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> X, rho, eta, info = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower")
    >>> X.shape, rho.shape
    ((2, 50), (50,))
    >>> corner = int(np.nanargmax(info.curvature))   # the L-curve's corner
    >>> best = int(np.nanargmin(info.gcv))            # the GCV choice
    """
    for value, name in ((gamma, "gamma"), (delta, "delta"), (b, "b"), (mu, "mu")):
        warn_if_cut(value, name)
    X, rho, eta, trace, dEta2, residualTrace, gcv, curvature = _core.tikhonov(
        gamma, delta, b, mu, text(shape), text(solutions), threads_of(threads), out)
    info = Info(trace=trace, residualTrace=residualTrace, gcv=gcv, dEta2=dEta2,
                curvature=curvature)
    return TikhonovResult(X, rho, eta, info)
