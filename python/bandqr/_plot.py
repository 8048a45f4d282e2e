# SPDX-License-Identifier: BSD-3-Clause
"""Plots with matplotlib, imported only here, when a plot is asked for:
plot_lcurve and plot_gcv draw what the sweep computed and mark the mu the
caller chose (they choose none themselves); plot draws the info of
regparam or hybrid, the choice or the returned step marked."""
import operator

import numpy as np

__all__ = ["plot_lcurve", "plot_gcv", "plot"]


def _axes(ax):
    """ax, or the Axes of a new figure laid out so that a legend beside the
    Axes fits in it."""
    if ax is not None:
        if not all(callable(getattr(ax, m, None)) for m in ("loglog", "legend", "set_xlabel", "set_title")):
            raise TypeError(f"ax must be a matplotlib Axes, not {type(ax).__name__}")
        return ax
    import matplotlib.pyplot as plt
    return plt.figure(figsize=(9.0, 4.8), layout="constrained").add_subplot()


def _legend(ax):
    """The legend beside the Axes, to the right, off the data."""
    return ax.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), borderaxespad=0.0)


def _sweep(result, function):
    """(rho, eta, info) of what tikhonov returns, or TypeError naming result."""
    shaped = (not isinstance(result, (dict, str)) and hasattr(result, "__len__") and len(result) == 4
              and isinstance(result[3], dict) and "gcv" in result[3])
    if not shaped:
        raise TypeError(f"result must be what tikhonov returns, (X, rho, eta, info), not {type(result).__name__}; "
                        f"{function} draws a sweep (for the info of regparam or hybrid, plot(info, kind) draws it)")
    return np.asarray(result[1]), np.asarray(result[2]), result[3]


def _chosen(chosen, k):
    if chosen is None:
        return None
    index = operator.index(chosen)
    if not -k <= index < k:
        raise ValueError(f"chosen must be an index into mu, from 0 to {k - 1}, not {index}")
    return index % k


def _draw(ax, x, y, index, mu, curve, labels, style):
    """x against y on log-log axes, styled by the keywords style (matplotlib's
    Line2D properties), the point index (if any) marked, into ax or a new
    figure's Axes, which it returns."""
    ax = _axes(ax)
    ax.loglog(x, y, **{"linestyle": "-", "label": curve, **style})
    if index is not None:
        chosen = "chosen" if mu is None else f"chosen, mu = {np.asarray(mu, dtype=np.float64).ravel()[index]:.3g}"
        ax.loglog(x[index], y[index], "o", label=chosen)
    ax.set_xlabel(labels[0])
    ax.set_ylabel(labels[1])
    ax.set_title(labels[2])
    _legend(ax)
    return ax


def plot_lcurve(result, mu=None, chosen=None, ax=None, **style):
    """Draw the L-curve of a tikhonov result (X, rho, eta, info).

    The points (rho, eta) on log-log axes; chosen, an index into mu, is
    marked (its mu in the legend when mu is given).  Draws into ax (a
    matplotlib Axes) or a new figure's, and returns the Axes.  Keywords
    (color=, linewidth=, label=, ...) style the curve as matplotlib's
    plot takes them; the legend stands beside the Axes.

    Parameters
    ----------
    result : TikhonovResult or tuple
        What tikhonov returned, (X, rho, eta, info).
    mu : array_like, optional
        The mu of the result, for the legend.
    chosen : int, optional
        The index into mu to mark.
    ax : matplotlib.axes.Axes, optional
        The Axes to draw into; a new figure's by default.
    **style
        Line2D properties of the curve (color=, linewidth=, label=, ...).

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn into.

    See Also
    --------
    plot_gcv : The GCV function of the same result.
    plot : The info of regparam and hybrid.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> result = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower", solutions="none")
    >>> best = int(np.nanargmin(result.info.gcv))
    >>> ax = bandqr.plot_lcurve(result, mu, chosen=best)    # doctest: +SKIP
    >>> ax.figure.savefig("lcurve.png")                    # doctest: +SKIP
    """
    rho, eta, _ = _sweep(result, "plot_lcurve")
    if ax is not None:
        _axes(ax)
    return _draw(ax, rho, eta, _chosen(chosen, rho.size), mu, "L-curve",
                 ("residual norm ||B y - b||", "solution norm ||y||", "L-curve"), style)


def plot_gcv(result, mu, chosen=None, ax=None, **style):
    """Draw the GCV function of a tikhonov result (X, rho, eta, info) against mu.

    info.gcv against mu on log-log axes, chosen (an index into mu) marked;
    returns the Axes (ax, or a new figure's).  Keywords style the curve, as
    plot_lcurve's do.

    Parameters
    ----------
    result : TikhonovResult or tuple
        What tikhonov returned, (X, rho, eta, info).
    mu : array_like
        The mu of the result.
    chosen : int, optional
        The index into mu to mark.
    ax : matplotlib.axes.Axes, optional
        The Axes to draw into; a new figure's by default.
    **style
        Line2D properties of the curve (color=, linewidth=, label=, ...).

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn into.

    See Also
    --------
    plot_lcurve : The L-curve of the same result.
    plot : The info of regparam and hybrid.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> mu = np.logspace(-3, 1, 50)
    >>> result = bandqr.tikhonov([1, 2], [1, 1], [1, 2, 3], mu, "lower", solutions="none")
    >>> ax = bandqr.plot_gcv(result, mu, chosen=int(np.nanargmin(result.info.gcv)))  # doctest: +SKIP
    """
    _, _, info = _sweep(result, "plot_gcv")
    if ax is not None:
        _axes(ax)
    mu = np.asarray(mu, dtype=np.float64).ravel()
    gcv = np.asarray(info["gcv"])
    if mu.size != gcv.size:
        raise ValueError(f"mu must have the {gcv.size} values of the result, not {mu.size}")
    return _draw(ax, mu, gcv, _chosen(chosen, mu.size), mu, "GCV function", ("mu", "G(mu)", "GCV"), style)


_RULES = {"discrepancy": "discrepancy principle", "gcv": "GCV", "lcurve": "L-curve corner",
          "wgcv": "weighted GCV", "modgcv": "GCV, m the rows of A", "optimal": "optimal mu (x_true)",
          "fixed": "fixed mu"}


def _flags(flat, edge, words):
    said = [w for flag, w in zip((flat, edge), words) if flag]
    return f" ({'; '.join(said)})" if said else ""


def _choice_label(choice):
    return (f"{_RULES.get(choice['method'], choice['method'])}, mu = {choice['chosen']:.3g}"
            + _flags(choice["flat"], choice["edge"], ("flat: the choice means little", "on the grid's edge")))


def _positive(*columns):
    keep = np.ones(np.asarray(columns[0]).shape, dtype=bool)
    for c in columns:
        c = np.asarray(c, dtype=np.float64)
        keep &= np.isfinite(c) & (c > 0)
    return keep


def plot(info, kind, ax=None, **style):
    """Draw the info of regparam, hybrid or sparse: 'lcurve', 'gcv', 'steps' or 'outer'.

    'lcurve'  the L-curve, rho against eta on log-log axes over the grid of
              mu, the chosen mu marked (and rho = tau*noise dashed where a
              noise was given); eta is ||L (x - x0)|| for a hybrid run in
              general form;
    'gcv'     the GCV function G(mu) on the grid, the chosen mu marked;
    'steps'   the history of a hybrid run against the step: mu_j, G_j and,
              with xtrue, the error of x_j, the returned step marked.
    'outer'   a sparse run against the outer step k: lambda_k, R(x_k), the
              residual, the inner steps and, with xtrue, the error.
    For a hybrid info, 'lcurve' and 'gcv' draw the returned step's choice
    (info.regparam).  Either can be drawn whatever rule chose mu.  The
    legend names the rule and mu, and says where the choice is flat (the
    rule's function within 1% over most of the grid: it means little) or on
    the grid's edge (the rule's optimum may lie beyond it), and stands
    beside the Axes, off the data.  On 'steps', the steps whose mu_j is 0
    (a discrepancy run's steps before the noise level is reached), which a
    log axis cannot show, are marked on the bottom edge.  Keywords
    (color=, linewidth=, marker=, ...) style the curves as matplotlib's plot
    takes them.  Draws into ax (a matplotlib Axes) or a new figure's, and
    returns the Axes.

    Parameters
    ----------
    info : Info
        The info of regparam or hybrid.
    kind : {'lcurve', 'gcv', 'steps'}
        What to draw, in any case.
    ax : matplotlib.axes.Axes, optional
        The Axes to draw into; a new figure's by default.
    **style
        Line2D properties of the curves (color=, linewidth=, marker=, ...).

    Returns
    -------
    matplotlib.axes.Axes
        The Axes drawn into.

    See Also
    --------
    plot_lcurve : The L-curve of a tikhonov result.
    regparam, hybrid : What makes the info.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> gamma = 0.7 ** np.arange(30); rhs = np.r_[1.0, np.zeros(30)]
    >>> mu, info = bandqr.regparam(gamma, 0.5 * gamma, rhs, "lower", "lcurve")
    >>> ax = bandqr.plot(info, "lcurve")                 # doctest: +SKIP
    >>> ax.figure.savefig("lcurve.png")                  # doctest: +SKIP
    """
    kinds = ("lcurve", "gcv", "steps", "outer")
    if not isinstance(kind, str) or kind.lower() not in kinds:
        raise ValueError(f"kind must be 'lcurve', 'gcv', 'steps' or 'outer', not {kind!r}")
    kind = kind.lower()
    if kind == "outer":
        if not isinstance(info, dict) or not all(k in info for k in ("outer", "lambda", "R", "residual", "inner")):
            raise TypeError("info must be the info of sparse for 'outer'")
        return _draw_outer(_axes(ax), info)
    if not isinstance(info, dict) or "method" not in info or "mu" not in info:
        raise TypeError("info must be the info of regparam or hybrid")
    run = "steps" in info
    if kind == "steps":
        if not run:
            raise ValueError("info must be the info of hybrid for 'steps'")
        return _draw_steps(_axes(ax), info, style)
    choice = info["regparam"] if run else info
    if choice is None:
        raise ValueError("info has no step to draw: the run did none")
    where = f", hybrid, step {info['best'] + 1}" if run else ""
    ax = _axes(ax)
    if kind == "lcurve":
        keep = _positive(choice["rho"], choice["eta"])
        ax.loglog(choice["rho"][keep], choice["eta"][keep], **{"marker": ".", "label": "x(mu) on the grid", **style})
        if choice["rhoChosen"] > 0 and choice["etaChosen"] > 0:
            ax.loglog(choice["rhoChosen"], choice["etaChosen"], "o", markersize=10, label=_choice_label(choice))
        if choice.get("target") is not None:
            ax.axvline(choice["target"], linestyle="--", color="k", label="rho = tau*noise")
        source, solution = ("A x - b", "x") if run else ("B y - b", "y")
        form = info.get("form") if run else None
        if form is not None and form["L"] != "none":
            solution = "L (x - x0)"          # eta in general form
        elif form is not None and np.any(form["offset"]):
            solution = "x - x0"
        ax.set_xlabel(f"residual norm ||{source}||")
        ax.set_ylabel(f"solution norm ||{solution}||")
        ax.set_title(f"L-curve{where}")
    else:
        keep = _positive(choice["gcv"])
        ax.loglog(choice["mu"][keep], choice["gcv"][keep], **{"marker": ".", "label": "G(mu) on the grid", **style})
        if choice["chosen"] > 0 and np.isfinite(choice["gcvChosen"]) and choice["gcvChosen"] > 0:
            ax.loglog(choice["chosen"], choice["gcvChosen"], "o", markersize=10, label=_choice_label(choice))
        ax.set_xlabel("mu")
        ax.set_ylabel("G(mu) = rho^2/(m - w t(mu))^2")
        ax.set_title(f"GCV function, m = {choice['rows']}, w = {choice['weight']:.4g}{where}")
    _legend(ax)
    return ax


def _draw_steps(ax, info, style):
    steps = np.arange(1, info["steps"] + 1)
    best = info["best"]
    marked = []
    for name, label in (("mu", "mu_j"), ("G", "G_j"), ("error", "||x_j - x_true|| / ||x_true||")):
        if name not in info:
            continue
        values = np.asarray(info[name], dtype=np.float64)
        keep = _positive(values)
        if keep.any():
            ax.semilogy(steps[keep], values[keep], **{"marker": ".", "label": label, **style})
            if best is not None and keep[best]:
                marked.append(values[best])
    if marked:
        label = (f"returned: step {best + 1} (best = {best}), mu = {info['mu'][best]:.3g}"
                 + _flags(info["flat"][best], info["edge"][best], ("rule flat", "on the grid's edge")))
        ax.semilogy([best + 1] * len(marked), marked, "o", markersize=10, label=label)
    mu = np.asarray(info["mu"], dtype=np.float64)
    unregularised = np.flatnonzero(mu == 0)
    if unregularised.size:
        # mu_j = 0 has no place on a log axis: marked on its bottom edge.
        ax.plot(steps[unregularised], np.zeros(unregularised.size), "v", color="C0", clip_on=False,
                transform=ax.get_xaxis_transform(), label="mu_j = 0 (on the axis)")
    ax.set_yscale("log")
    ax.set_xlabel("step j")
    ax.set_title(f"the hybrid run step by step, {_RULES.get(info['method'], info['method'])}")
    if ax.get_lines():
        _legend(ax)
    return ax


def _draw_outer(ax, info):
    k = np.arange(1, info["outer"] + 1)
    for name, label in (("lambda", "lambda_k"), ("R", "R(x_k)"), ("residual", "||A x_k - b||"),
                        ("inner", "inner steps"), ("error", "error")):
        if name not in info:
            continue
        values = np.asarray(info[name], dtype=np.float64)
        keep = _positive(values)
        if keep.any():
            ax.semilogy(k[keep], values[keep], ".-", label=label)
    ax.set_yscale("log")
    ax.set_xlabel("outer step k")
    ax.set_title(f"sparse, {info['penalty']}: {info['outer']} outer steps, stop '{info['stop']}'")
    if ax.get_lines():
        ax.legend()
    return ax
