# SPDX-License-Identifier: BSD-3-Clause
"""Plots of tikhonov's results with matplotlib, imported only here, when a
plot is asked for."""
import numpy as np

__all__ = ["plot_lcurve", "plot_gcv"]


def _axes(ax):
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt
    return plt.figure().add_subplot()


def _pick(values, best):
    """The index of the finite extreme of values (best: np.argmax or
    np.argmin), or None if none is finite."""
    finite = np.isfinite(values)
    if not finite.any():
        return None
    indices = np.flatnonzero(finite)
    return int(indices[best(values[finite])])


def plot_lcurve(result, mu=None, ax=None):
    """Draw the L-curve of a tikhonov result and mark its corner.

    The points (rho, eta) on log-log axes, the corner being the point of
    largest curvature (info.curvature); with mu, the corner's mu is given in
    the legend.  Draws into ax (a matplotlib Axes) or a new figure's, and
    returns the Axes.

    Example
    -------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> result = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower", solutions="none")
    >>> ax = bandqr.plot_lcurve(result, mu)                 # doctest: +SKIP
    >>> ax.figure.savefig("lcurve.png")                    # doctest: +SKIP
    """
    ax = _axes(ax)
    rho, eta = np.asarray(result.rho), np.asarray(result.eta)
    ax.loglog(rho, eta, "-", label="L-curve")
    corner = _pick(np.asarray(result.info["curvature"]), np.argmax)
    if corner is not None:
        label = "corner" if mu is None else f"corner, mu = {np.asarray(mu).ravel()[corner]:.3g}"
        ax.loglog(rho[corner], eta[corner], "o", label=label)
    ax.set_xlabel("residual norm ||B y - b||")
    ax.set_ylabel("solution norm ||y||")
    ax.set_title("L-curve")
    ax.legend()
    return ax


def plot_gcv(result, mu, ax=None):
    """Draw the GCV function of a tikhonov result against mu and mark its minimum.

    info.gcv against mu on log-log axes; returns the Axes (ax, or a new
    figure's).

    Example
    -------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> result = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower", solutions="none")
    >>> ax = bandqr.plot_gcv(result, mu)                   # doctest: +SKIP
    """
    ax = _axes(ax)
    mu = np.asarray(mu, dtype=np.float64).ravel()
    gcv = np.asarray(result.info["gcv"])
    ax.loglog(mu, gcv, "-", label="GCV function")
    best = _pick(gcv, np.argmin)
    if best is not None:
        ax.loglog(mu[best], gcv[best], "o", label=f"minimum, mu = {mu[best]:.3g}")
    ax.set_xlabel("mu")
    ax.set_ylabel("G(mu)")
    ax.set_title("GCV")
    ax.legend()
    return ax
