# SPDX-License-Identifier: BSD-3-Clause
"""What regparam and hybrid share: the rule (method), the options of the
rules and their checks, the settings of the compiled choice (_core.choose
and _core.hybrid_step, which run chooseMu and hybridStep of choice/), the
info of a choice, and the warnings where a choice means little.

The rules themselves are the compiled core's; this module only checks,
converts and names.
"""
import functools
import math
import operator
import warnings
from collections import namedtuple

import numpy as np

from . import _core
from ._arguments import integral
from ._general_form import check_guess
from ._gkb import reorth_kind
from ._options import default_of, rows_of
from ._penalty import check_imagesize, check_nullspace, check_penalty
from ._results import Info

__all__ = ["ChoiceWarning", "FlatWarning", "EdgeWarning", "UnattainedWarning", "MaxStepsWarning", "CollapseWarning",
           "FittedWarning"]


class ChoiceWarning(UserWarning):
    """A choice of mu that means little, or a hybrid run that ended badly.

    Its rule's function is flat (FlatWarning) or the choice lies on the
    grid's edge (EdgeWarning); or a hybrid run ended badly
    (UnattainedWarning, MaxStepsWarning, CollapseWarning, FittedWarning).
    ``which`` is 'flat', 'edge', 'unattained', 'maxsteps', 'collapse' or
    'fitted', the last part of the toolbox's identifier.  Filter them as
    any warning.

    See Also
    --------
    FlatWarning : The rule's function is flat.
    EdgeWarning : The choice lies on the grid's edge.
    UnattainedWarning : No step meets the discrepancy.
    MaxStepsWarning : The run ended at k before its stopping rule.
    CollapseWarning : The returned step's choice collapsed.
    FittedWarning : The prior fits the data.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.ChoiceWarning)
    >>> warnings.resetwarnings()
    """

    which = None


class FlatWarning(ChoiceWarning):
    """The rule's function is flat: it hardly tells one mu from another.

    It is within 1% of its best over more than half of the grid (info.flat).

    See Also
    --------
    EdgeWarning : The other ChoiceWarning.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.FlatWarning)
    >>> warnings.resetwarnings()
    """

    which = "flat"


class EdgeWarning(ChoiceWarning):
    """The choice lies on the grid's edge: the rule's optimum may lie outside the grid.

    The choice is the grid's first or last point, or beyond it (info.edge);
    widen range.

    See Also
    --------
    FlatWarning : The other ChoiceWarning.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.EdgeWarning)
    >>> warnings.resetwarnings()
    """

    which = "edge"


class UnattainedWarning(ChoiceWarning):
    """No step of a hybrid run meets the discrepancy rho <= tau*noise.

    info.unattained is true at the step returned: its x is not regularised
    by the principle.

    See Also
    --------
    ChoiceWarning : The warnings of a choice or a run that means little.
    hybrid : The run that raises it.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.UnattainedWarning)
    >>> warnings.resetwarnings()
    """

    which = "unattained"


class MaxStepsWarning(ChoiceWarning):
    """A hybrid run ended at its most steps before its stopping rule ended it.

    More steps exist (info.maxsteps); give a larger k.

    See Also
    --------
    ChoiceWarning : The warnings of a choice or a run that means little.
    hybrid : The run that raises it.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.MaxStepsWarning)
    >>> warnings.resetwarnings()
    """

    which = "maxsteps"


class CollapseWarning(ChoiceWarning):
    """The step a hybrid run returns has a collapsed choice of mu.

    The projected rule has fallen to its unregularised end
    (info.collapsed): x may fit the noise.

    See Also
    --------
    ChoiceWarning : The warnings of a choice or a run that means little.
    hybrid : The run that raises it.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.CollapseWarning)
    >>> warnings.resetwarnings()
    """

    which = "collapse"


class FittedWarning(ChoiceWarning):
    """The prior of a hybrid run fits the data already.

    x0 with the null space of L fits the data to tau*noise: x = x0 + x_N,
    mu = inf, no step.

    See Also
    --------
    ChoiceWarning : The warnings of a choice or a run that means little.
    hybrid : The run that raises it.

    Examples
    --------
    >>> import warnings, bandqr
    >>> warnings.simplefilter("ignore", bandqr.FittedWarning)
    >>> warnings.resetwarnings()
    """

    which = "fitted"


METHODS = ("wgcv", "gcv", "modgcv", "discrepancy", "lcurve", "optimal")
Method = namedtuple("Method", ["name", "rule", "mu"])


def _kind(value):
    """The dtype kind of a value that NumPy takes as a number, or None."""
    if isinstance(value, (bool, np.bool_, str, bytes)):
        return None
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        return None
    return a.dtype.kind if a.ndim == 0 and a.dtype.kind in "fiu" else None


def method_of(method):
    """The rule of method: Method(name, rule of the core, fixed mu or None)."""
    what = "method must be 'wgcv', 'gcv', 'modgcv', 'discrepancy', 'lcurve', 'optimal' or a fixed mu >= 0"
    if isinstance(method, str):
        name = method.lower()
        if name in METHODS:
            return Method(name, "gcv" if name == "modgcv" else name, None)
        raise ValueError(f"{what}, not {method!r}")
    if _kind(method) is None:
        raise TypeError(f"{what}, not {type(method).__name__}")
    mu = float(method)
    if not (math.isfinite(mu) and mu >= 0):
        raise ValueError(f"{what}, not {mu!r}")
    return Method("fixed", "fixed", mu)


# The checks of option values: each returns the value as the core takes it,
# or raises TypeError (not of the kind) or ValueError (out of range).
def _scalar(name, what, accept):
    def check(value):
        if _kind(value) is None:
            raise TypeError(f"{name} must be {what}, not {type(value).__name__}")
        v = float(value)
        if not (math.isfinite(v) and accept(v)):
            raise ValueError(f"{name} must be {what}, not {v!r}")
        return v
    return check


def _shown(v):
    """An integer as a message shows it: its digits, or their count."""
    text = str(v)
    return text if len(text) <= 24 else f"an integer of {len(text.lstrip('-'))} digits"


def _integer(name, what, low, high=None, enough=None, most=None):
    """The check of an integer option from low (to high; most, if given,
    says so where what does not); a value above enough means no more than
    enough does (a count of threads, a window of steps) and is taken as
    enough, so that the core gets a number it holds."""
    def check(value):
        if isinstance(value, (bool, np.bool_)):
            raise TypeError(f"{name} must be {what}, not bool")
        try:
            v = operator.index(integral(value))
        except TypeError:
            raise TypeError(f"{name} must be {what}, not {type(value).__name__}") from None
        if v < low or (high is not None and v > high):
            bound = f" (at most {most})" if most is not None and v > high else ""
            raise ValueError(f"{name} must be {what}{bound}, not {_shown(v)}")
        return v if enough is None or v <= enough else enough
    return check


def _text(name, words, what):
    def check(value):
        if not isinstance(value, str):
            raise TypeError(f"{name} must be {what}, not {type(value).__name__}")
        if value.lower() not in words:
            raise ValueError(f"{name} must be {what}, not {value!r}")
        return value.lower()
    return check


def _range(what):
    def check(value):
        return _pair(value, f"range must be {what}")
    return check


def _pair(value, what):
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        raise TypeError(f"{what}, not {type(value).__name__}") from None
    if isinstance(value, str) or a.dtype.kind not in "fiu":
        raise TypeError(f"{what}, not {type(value).__name__}")
    a = a.astype(np.float64).ravel()
    if a.size != 2 or not (np.all(np.isfinite(a)) and 0 < a[0] < a[1]):
        raise ValueError(f"{what}, not {a.tolist()}")
    return (float(a[0]), float(a[1]))


def _vector(name):
    def check(value):
        from ._complex import vector
        v = vector(value, name)
        v = _core.as_vector(value, name) if v is None else v
        if not np.all(np.isfinite(v)):
            raise ValueError(f"{name} must have finite entries")
        return v
    return check


def _interval(row):
    low, high, low_open, high_open = row["low"], row["high"], row["low_open"], row["high_open"]
    return lambda v: (v > low if low_open else v >= low) and (v < high if high_open else v <= high)


def _count(row):
    """An integer option's check: from low to high, or to 2**53 (the
    largest count a double holds exactly) where the table sets no bound and
    no cap; above the cap a value is taken as the cap."""
    name, what, low, high, cap = row["name"], row["what_python"], int(row["low"]), row["high"], row["cap"]
    if math.isinf(high) and not cap:
        return _integer(name, what, low, 2 ** 53, most="2**53")
    return _integer(name, what, low, None if math.isinf(high) else int(high), enough=int(cap) if cap else None)


# The check of an option's value by the kind of its row of the option table;
# the kinds whose values take more than a bound (an array, a penalty) have
# checks of their own that state their lines.
_CHECKS = {
    "positive": lambda row: _scalar(row["name"], row["what_python"], lambda v: v > 0),
    "interval": lambda row: _scalar(row["name"], row["what_python"], _interval(row)),
    "integer": _count,
    "range": lambda row: _range(row["what_python"]),
    "realVector": lambda row: _vector(row["name"]),
    "vector": lambda row: _vector(row["name"]),
    "text": lambda row: _text(row["name"], row["words"], row["what_python"]),
    "switchOrText": lambda row: reorth_kind,
    "penalty": lambda row: check_penalty,
    "guess": lambda row: check_guess,
    "basis": lambda row: check_nullspace,
    "imageSize": lambda row: check_imagesize,
}


def accepted_of(function):
    """name: (default, check of the value) for the options of function in
    the option table, in its order.  None is the default of the options
    without one and means "not given"; the others refuse it."""
    return {row["name"]: (default_of(row), _CHECKS[row["kind"]](row)) for row in rows_of(function)}


REGPARAM_OPTIONS = accepted_of("regparam")
HYBRID_OPTIONS = accepted_of("hybrid")


def one_spelling(caller, accepted):
    """A decorator: a call that names an option of accepted twice, in two
    cases (tau=1, TAU=3), is a TypeError before the function runs.  The
    function alone cannot tell tau=1 given from tau left at its default 1."""
    canonical = {name.lower(): name for name in accepted}

    def wrap(function):
        @functools.wraps(function)
        def call(*args, **kwargs):
            seen = {}
            for key in kwargs:
                name = canonical.get(key.lower())
                if name is None:
                    continue
                if name in seen:
                    also = key if key != name else seen[name]
                    raise TypeError(f"{caller}: option {name!r} given twice (also as {also!r})")
                seen[name] = key
            return function(*args, **kwargs)
        return call
    return wrap


def options_of(caller, accepted, given, other):
    """The checked options: given (name: value, from the signature), with
    the keywords of other (any case of a name) folded in; Info of them.
    An unknown name is a TypeError (a name given twice, in two cases, is
    one_spelling's, which wraps the functions)."""
    values = dict(given)
    canonical = {name.lower(): name for name in accepted}
    for key, value in other.items():
        name = canonical.get(key.lower())
        if name is None:
            raise TypeError(f"{caller}: unknown option {key!r}; the options are {', '.join(accepted)}")
        values[name] = value
    checked = Info()
    for name, (default, check) in accepted.items():
        value = values[name]
        # None means "not given" only for the options whose default it is;
        # elsewhere it is a value, and its check refuses it by name.
        checked[name] = None if value is None and default is None else check(value)
    return checked


def rule_settings(opts, method):
    """The settings of _core.choose from the checked rule options: target
    = tau*noise (with a noise), weight and rows where given, range, points,
    mu for a fixed mu."""
    settings = {"points": opts.points}
    if opts.noise is not None:
        settings["target"] = opts.tau * opts.noise
    if opts.weight is not None:
        settings["weight"] = opts.weight
    if opts.rows is not None:
        settings["rows"] = opts.rows
    if opts.range is not None:
        settings["range"] = opts.range
    if method.name == "fixed":
        settings["mu"] = method.mu
    return settings


def choice_info(method, r, settings, rows_of_b):
    """regparam's info from _core.choose's fields r and the settings it was
    given; rows_of_b the rows of B."""
    target = settings.get("target")
    optimal = method.rule == "optimal"
    return Info(
        method=method.name, mu=r["mu"], rho=r["rho"], eta=r["eta"], trace=r["trace"],
        residualTrace=r["residualTrace"], gcv=r["gcv"], curvature=r["curvature"],
        discrepancy=None if target is None else r["rho"] - target,
        error=r["value"] if optimal else None,
        chosen=r["chosen"], rhoChosen=r["rhoChosen"], etaChosen=r["etaChosen"], traceChosen=r["traceChosen"],
        residualTraceChosen=r["residualTraceChosen"], gcvChosen=r["gcvChosen"],
        curvatureChosen=r["curvatureChosen"], errorChosen=r["valueChosen"] if optimal else None,
        index=r["index"] if r["index"] >= 0 else None, edge=r["edge"], flat=r["flat"],
        unattained=r["unattained"], how=r["how"], evaluations=r["evaluations"],
        rows=settings.get("rows", rows_of_b), weight=r["weight"], omega=r["omega"], sigmaMin=r["sigmaMin"],
        target=target, rho0=r["rho0"])


def warn_choice(caller, info, stacklevel):
    """FlatWarning and EdgeWarning where info says so, as the toolbox's
    warnings read; stacklevel counted from the caller of warn_choice, not
    counting the one_spelling wrapper around regparam and hybrid."""
    stacklevel += 1      # the wrapper's frame
    if info.flat:
        warnings.warn(f"{caller}: the {info.method} function is flat to within 1% over more than half of the "
                      f"grid, so its choice mu = {info.chosen:.3g} means little (info.flat).", FlatWarning,
                      stacklevel=stacklevel + 1)
    if info.edge:
        warnings.warn(f"{caller}: the {info.method} choice mu = {info.chosen:.3g} lies on the edge of the grid "
                      f"[{info.mu[0]:.3g}, {info.mu[-1]:.3g}] or beyond; the rule's optimum may lie outside it "
                      f"(info.edge; widen range).", EdgeWarning, stacklevel=stacklevel + 1)
