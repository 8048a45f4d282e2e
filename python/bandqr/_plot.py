# SPDX-License-Identifier: BSD-3-Clause
"""Plots of tikhonov's results with matplotlib, imported only here, when a
plot is asked for.  They draw what the sweep computed and mark the mu the
caller chose; they choose none themselves."""
import operator

import numpy as np

__all__ = ["plot_lcurve", "plot_gcv"]


def _axes(ax):
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt
    return plt.figure().add_subplot()


def _chosen(chosen, k):
    if chosen is None:
        return None
    index = operator.index(chosen)
    if not -k <= index < k:
        raise ValueError(f"chosen must be an index into mu, from 0 to {k - 1}, not {index}")
    return index % k


def _draw(ax, x, y, index, mu, curve, labels):
    """x against y on log-log axes, the point index (if any) marked, into ax
    or a new figure's Axes, which it returns."""
    ax = _axes(ax)
    ax.loglog(x, y, "-", label=curve)
    if index is not None:
        chosen = "chosen" if mu is None else f"chosen, mu = {np.asarray(mu, dtype=np.float64).ravel()[index]:.3g}"
        ax.loglog(x[index], y[index], "o", label=chosen)
    ax.set_xlabel(labels[0])
    ax.set_ylabel(labels[1])
    ax.set_title(labels[2])
    ax.legend()
    return ax


def plot_lcurve(result, mu=None, chosen=None, ax=None):
    """Draw the L-curve of a tikhonov result (X, rho, eta, info).

    The points (rho, eta) on log-log axes; chosen, an index into mu, is
    marked (its mu in the legend when mu is given).  Draws into ax (a
    matplotlib Axes) or a new figure's, and returns the Axes.

    Example
    -------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> result = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower", solutions="none")
    >>> best = int(np.nanargmin(result.info.gcv))
    >>> ax = bandqr.plot_lcurve(result, mu, chosen=best)    # doctest: +SKIP
    >>> ax.figure.savefig("lcurve.png")                    # doctest: +SKIP
    """
    rho, eta = np.asarray(result[1]), np.asarray(result[2])
    return _draw(ax, rho, eta, _chosen(chosen, rho.size), mu, "L-curve",
                 ("residual norm ||B y - b||", "solution norm ||y||", "L-curve"))


def plot_gcv(result, mu, chosen=None, ax=None):
    """Draw the GCV function of a tikhonov result (X, rho, eta, info) against mu.

    info.gcv against mu on log-log axes, chosen (an index into mu) marked;
    returns the Axes (ax, or a new figure's).

    Example
    -------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> result = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower", solutions="none")
    >>> ax = bandqr.plot_gcv(result, mu, chosen=int(np.nanargmin(result.info.gcv)))  # doctest: +SKIP
    """
    mu = np.asarray(mu, dtype=np.float64).ravel()
    gcv = np.asarray(result[3]["gcv"])
    if mu.size != gcv.size:
        raise ValueError(f"mu must have the {gcv.size} values of the result, not {mu.size}")
    return _draw(ax, mu, gcv, _chosen(chosen, mu.size), mu, "GCV function", ("mu", "G(mu)", "GCV"))
