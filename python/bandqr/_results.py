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

__all__ = ["Info", "Factorization", "TikhonovResult", "GkbResult", "RegparamResult", "HybridResult",
           "SparseResult"]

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
            flat = np.ravel(value, order="K")      # a view where value is contiguous: no copy of a basis
            if flat.size <= 6:
                text = np.array2string(flat, precision=4, separator=", ")
            else:
                head = np.array2string(flat[:2], precision=4, separator=", ")[:-1]
                tail = np.array2string(flat[-2:], precision=4, separator=", ")[1:]
                text = f"{head}, ..., {tail}"
        return f"{text} {value.shape}"
    if isinstance(value, Info):
        return f"Info({', '.join(value.keys())})" if len(value) <= 8 else f"Info({len(value)} fields)"
    if isinstance(value, float):
        return f"{value:.6g}"
    text = repr(value)
    return text if len(text) <= width else text[:width - 3] + "..."


class Info(dict):
    """The toolbox's info struct: a dict whose fields also read as attributes.

    The keys are the toolbox's field names; a field reads in the toolbox's
    camelCase or in snake_case, as an attribute or a key:
    ``info.residual_trace`` is ``info.residualTrace`` is
    ``info["residualTrace"]`` is ``info["residual_trace"]``.

    See Also
    --------
    HybridResult, RegparamResult, TikhonovResult, GkbResult : The results that hold one.

    Examples
    --------
    >>> import bandqr
    >>> info = bandqr.tikhonov([1.0, 2.0], [1.0, 1.0], [1.0, 2.0, 3.0], 0.5, "lower").info
    >>> bool(info.residual_trace[0] == info.residualTrace[0] == info["residualTrace"][0])
    True
    """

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
_STATUS = {"gcv": 0, "discrepancy": 0, "change": 0, "tol": 0, "fitted": 0, "k": 1, "size": 2, "alpha": 3, "beta": 3, "b": 4,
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
    """The QR factorisation Q'*[B; mu*I] = [R; 0] of factor_upper and factor_lower.

    Parameters
    ----------
    Q : numpy.ndarray
        The rotation table, shape (K, 2).
    g : numpy.ndarray
        R's diagonal, n entries.
    d : numpy.ndarray
        R's superdiagonal, n-1 entries.

    See Also
    --------
    factor_upper, factor_lower : What makes it.

    Examples
    --------
    >>> import bandqr
    >>> Q, g, d = bandqr.factor_upper([3.0], [], 4.0)
    >>> g.tolist()
    [-5.0]
    """

    __slots__ = ()


class TikhonovResult(namedtuple("TikhonovResult", ["X", "rho", "eta", "info"])):
    """The result of tikhonov: the solutions and their norms, one per mu.

    Parameters
    ----------
    X : numpy.ndarray
        The solutions, shape (n, number asked for).
    rho : numpy.ndarray
        Their residual norms, one per mu.
    eta : numpy.ndarray
        Their solution norms, one per mu.
    info : Info
        The rules' quantities trace, residual_trace, gcv, d_eta2 and
        curvature, one value per mu each.

    See Also
    --------
    tikhonov : What makes it.

    Examples
    --------
    >>> import bandqr
    >>> X, rho, eta, info = bandqr.tikhonov([1.0, 2.0], [1.0, 1.0], [1.0, 2.0, 3.0], [0.1, 1.0], "lower")
    >>> X.shape
    (2, 2)
    """

    __slots__ = ()

    def __repr__(self):
        return _result_repr(self, self._fields)


class GkbResult(_Iterated, namedtuple("GkbResult", ["gamma", "delta", "beta1", "V", "U", "info"])):
    """The result of gkb: A @ V = U @ B, B lower bidiagonal (j+1)-by-j.

    nit, status and message as SciPy's solvers have them (status 0 the k
    steps asked for, 2 min(m, n) steps, 3 a breakdown, 4 b = 0); success:
    the steps asked for were done, or the bidiagonalisation ended exactly
    (all min(m, n) steps, a breakdown, b = 0).

    Parameters
    ----------
    gamma : numpy.ndarray
        B's diagonal, j entries.
    delta : numpy.ndarray
        B's subdiagonal, j entries.
    beta1 : float
        The norm of b: b = beta1*U[:, 0].
    V : numpy.ndarray
        The basis of the Krylov space, (n, j).
    U : numpy.ndarray
        The basis of A's products, (m, j+1).
    info : Info
        How the run went (steps, requested, stop, message, negligible,
        threshold, reorth, form).

    See Also
    --------
    gkb : What makes it.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> run = bandqr.gkb(np.eye(4) + np.eye(4, k=1), np.ones(4), 2)
    >>> run.nit, run.status, run.success
    (2, 0, True)
    """

    __slots__ = ()
    _status = {**_STATUS, "k": 0}

    @property
    def success(self):
        return self.info["stop"] != "callback"


class RegparamResult(namedtuple("RegparamResult", ["mu", "info"])):
    """The result of regparam: the chosen mu and how it was chosen.

    success is False where the choice lies on the grid's edge or the rule's
    function is flat (status 1 and 2); message says how mu was chosen.

    Parameters
    ----------
    mu : float
        The chosen mu.
    info : Info
        The rule's grid (mu, rho, eta, trace, residual_trace, gcv,
        curvature, ...), the quantities at the chosen mu, how it was chosen
        and the flags edge and flat (see regparam).

    See Also
    --------
    regparam : What makes it.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> gamma = 0.7 ** np.arange(30)
    >>> result = bandqr.regparam(gamma, 0.5 * gamma, np.r_[1.0, np.zeros(30)], "lower", "lcurve")
    >>> result.success, result.status
    (True, 0)
    """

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
    """The result of hybrid: the solution of the step returned, its mu, the history.

    nit is the steps done; status says why the run ended (0 its stopping
    rule, 1 k steps, 2 min(m, n) steps, 3 a breakdown, 4 b = 0, 99 the
    callback's StopIteration); success is False where a stopping rule was
    asked for and did not end the run within k steps, or the callback ended
    it.

    Parameters
    ----------
    x : numpy.ndarray
        The regularised solution of the step returned.
    mu : float
        Its mu.
    info : Info
        The run's history step by step (mu, rho, eta, G, weight, ...), the
        step returned (best, 0-based), why the run stopped, and that step's
        choice as regparam's info (see hybrid).

    See Also
    --------
    hybrid : What makes it.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> result = bandqr.hybrid(np.diag(0.5 ** np.arange(8)), np.ones(8), 5, 1e-3, stop="none")
    >>> result.nit, result.status, result.success
    (5, 1, True)
    """

    __slots__ = ()

    @property
    def success(self):
        stop = self.info["stop"]
        if stop == "callback":
            return False
        if stop == "k":
            return self.info.get("rule", "none") == "none"
        return True


class SparseResult(namedtuple("SparseResult", ["x", "lambda_", "info"])):
    """The result of sparse: the solution, the lambda of its last outer step, the history.

    Parameters
    ----------
    x : numpy.ndarray
        The solution.
    lambda_ : float
        The lambda of the last outer step (lambda is a Python keyword).
    info : Info
        Each outer step's mu, lambda, R, residual, inner steps, change (and
        error with xtrue), and the KKT residual of x (see sparse).

    See Also
    --------
    sparse : What makes it.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> result = bandqr.sparse(np.eye(4), np.array([0.0, 1.0, 0.0, 0.0]), "l1", lambda_=0.5)
    >>> result.x.shape
    (4,)
    """

    __slots__ = ()

    def __repr__(self):
        return _result_repr(self, self._fields)
