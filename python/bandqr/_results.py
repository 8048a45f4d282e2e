# SPDX-License-Identifier: BSD-3-Clause
"""The results of bandqr's functions: named tuples in the toolbox's output
order, with the attributes SciPy's results have (nit, success, status,
message) where a function iterates, and Info, the toolbox's info struct,
whose fields read in snake_case as well as in the toolbox's camelCase.

Every result pickles: a callable in an Info that does not pickle (one that
closes over a user's LinearOperator, say) is replaced in the pickle by a
stand-in that says so when it is called.
"""
import pickle
import re
from collections import namedtuple

import numpy as np

__all__ = ["Info", "Factorization", "TikhonovResult", "GkbResult", "RegparamResult", "HybridResult"]

_CAMEL = re.compile(r"(?<=[a-z0-9])([A-Z])")


def snake_case(name):
    """The snake_case spelling of a camelCase field name: residualTrace ->
    residual_trace, dEta2 -> d_eta2; one-letter names (G, L) as they are."""
    return name if len(name) == 1 else _CAMEL.sub(r"_\1", name).lower()


class Lost:
    """A callable of a result that could not be pickled, in its place: calling
    it raises RuntimeError naming it."""

    def __init__(self, name, reason):
        self.name, self.reason = name, reason

    def __call__(self, *args, **kwargs):
        raise RuntimeError(f"{self.name} did not survive pickling ({self.reason}); use it in the process that "
                           "made the result")

    def __repr__(self):
        return f"<{self.name}: lost in pickling>"


def _picklable(name, value):
    if not callable(value) or isinstance(value, (type, Lost)):
        return value
    try:
        pickle.dumps(value)
    except Exception as error:   # pickling raises many kinds: AttributeError, TypeError, PicklingError
        return Lost(name, f"{type(error).__name__}: {error}")
    return value


def _summary(value, width=48):
    """A value in a few characters: arrays by their shape and a few entries."""
    if isinstance(value, np.ndarray):
        if value.size <= 6 and value.ndim <= 1:
            text = np.array2string(value, precision=4, separator=", ")
        else:
            text = np.array2string(value.ravel(), precision=4, separator=", ", threshold=4, edgeitems=2)
        return f"{text} {value.shape}"
    if isinstance(value, Info):
        return f"Info({', '.join(value.keys())})" if len(value) <= 8 else f"Info({len(value)} fields)"
    if isinstance(value, float):
        return f"{value:.6g}"
    text = repr(value)
    return text if len(text) <= width else text[:width - 3] + "..."


class Info(dict):
    """A dict whose keys are the toolbox's field names, also read as
    attributes, in the toolbox's camelCase or in snake_case:
    ``info.residual_trace`` is ``info.residualTrace`` is
    ``info["residualTrace"]``; ``info["residual_trace"]`` reads it too."""

    __slots__ = ()

    def _key(self, name):
        if dict.__contains__(self, name):
            return name
        for key in dict.keys(self):
            if isinstance(key, str) and snake_case(key) == name:
                return key
        return name

    def __getitem__(self, name):
        return dict.__getitem__(self, self._key(name))

    def __contains__(self, name):
        return dict.__contains__(self, self._key(name))

    def get(self, name, default=None):
        return dict.get(self, self._key(name), default)

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name) from None

    def __dir__(self):
        return sorted(set(self) | {snake_case(k) for k in self} | set(dir(dict)))

    def __repr__(self):
        fields = ", ".join(f"{key}={_summary(value, 24)}" for key, value in self.items())
        text = f"{type(self).__name__}({fields})"
        return text if len(text) <= 400 else text[:396] + "...)"

    def __reduce__(self):
        return (type(self), (), None, None, iter((k, _picklable(f"info.{k}", v)) for k, v in self.items()))


def _result_repr(result, fields, widths=None):
    """OptimizeResult's layout: one line a field, the names right-aligned."""
    width = max(len(name) for name in fields)
    widths = widths or {}
    return "\n".join(f"{name:>{width}}: {_summary(getattr(result, name), widths.get(name, 72))}" for name in fields)


# A hybrid run's and a bidiagonalisation's status, from info.stop, as
# SciPy's solvers number theirs: 0 the run's own stopping rule, then the
# ends that leave a usable result; 99 the callback's StopIteration.
_STATUS = {"gcv": 0, "discrepancy": 0, "change": 0, "tol": 0, "k": 1, "size": 2, "alpha": 3, "beta": 3, "b": 4,
           "callback": 99}


class _Iterated:
    """nit, success, status and message from info (steps, stop, message)."""

    __slots__ = ()
    _status = _STATUS

    @property
    def nit(self):
        """The steps done (info.steps)."""
        return self.info["steps"]

    @property
    def status(self):
        """How the run ended, from info.stop: 0 its stopping rule, 1 the k steps
        asked for, 2 min(m, n) steps, 3 a breakdown, 4 b = 0, 99 the callback's
        StopIteration."""
        return self._status.get(self.info["stop"], 0)

    @property
    def message(self):
        """Why the run ended, in words (info.message)."""
        return self.info["message"]

    def __repr__(self):
        return _result_repr(self, ("message", "success", "status", "nit") + self._fields, {"message": 200})


class Factorization(namedtuple("Factorization", ["Q", "g", "d"])):
    """Q'*[B; mu*I] = [R; 0]: the rotation table Q, shape (K, 2), and R's
    diagonal g (n) and superdiagonal d (n-1)."""

    __slots__ = ()


class TikhonovResult(namedtuple("TikhonovResult", ["X", "rho", "eta", "info"])):
    """The solutions X, shape (n, number asked for), their residual norms rho
    and solution norms eta (one per mu), and info (trace, residual_trace,
    gcv, d_eta2, curvature: one value per mu each)."""

    __slots__ = ()

    def __repr__(self):
        return _result_repr(self, self._fields)


class GkbResult(_Iterated, namedtuple("GkbResult", ["gamma", "delta", "beta1", "V", "U", "info"])):
    """Golub-Kahan bidiagonalisation: A @ V = U @ B with B the lower
    bidiagonal (j+1)-by-j matrix of diagonal gamma and subdiagonal delta,
    b = beta1*U[:, 0]; info tells how the run went (steps, requested, stop,
    message, negligible, threshold, reorth).  nit, status and message as
    SciPy's solvers have them (status 0 the k steps asked for, 2 min(m, n)
    steps, 3 a breakdown, 4 b = 0); success: the steps asked for were done,
    or the bidiagonalisation ended exactly (all min(m, n) steps, a
    breakdown, b = 0)."""

    __slots__ = ()
    _status = {**_STATUS, "k": 0}

    @property
    def success(self):
        return self.info["stop"] != "callback"


class RegparamResult(namedtuple("RegparamResult", ["mu", "info"])):
    """The chosen mu and info: the rule's grid (mu, rho, eta, trace,
    residual_trace, gcv, curvature, ...), the quantities at the chosen mu,
    how it was chosen and the flags edge and flat (see regparam).  success
    is False where the choice lies on the grid's edge or the rule's function
    is flat (status 1 and 2), message says how mu was chosen."""

    __slots__ = ()

    @property
    def status(self):
        """0 a choice inside the grid, 1 on its edge, 2 a flat rule (both: 1)."""
        return 1 if self.info["edge"] else 2 if self.info["flat"] else 0

    @property
    def success(self):
        return self.status == 0

    @property
    def message(self):
        return self.info["how"]

    @property
    def nit(self):
        """The batches of mu the refinement evaluated."""
        return self.info["evaluations"]

    def __repr__(self):
        return _result_repr(self, ("message", "success", "status", "mu", "info"), {"message": 200})


class HybridResult(_Iterated, namedtuple("HybridResult", ["x", "mu", "info"])):
    """The regularised solution x of the step returned, its mu, and info: the
    run's history step by step (mu, rho, eta, G, weight, ...), the step
    returned (best, 0-based), why the run stopped, and that step's choice as
    regparam's info (see hybrid).  nit is the steps done; status says why
    the run ended (0 its stopping rule, 1 k steps, 2 min(m, n) steps, 3 a
    breakdown, 4 b = 0, 99 the callback's StopIteration); success is False
    where a stopping rule was asked for and did not end the run within k
    steps, or the callback ended it."""

    __slots__ = ()

    @property
    def success(self):
        stop = self.info["stop"]
        if stop == "callback":
            return False
        if stop == "k":
            return self.info.get("rule", "none") == "none"
        return True
