# SPDX-License-Identifier: BSD-3-Clause
"""Golub-Kahan bidiagonalisation of A started from b."""
import math
import operator

import numpy as np

from . import _core
from ._operator import as_operator
from ._results import GkbResult, Info

__all__ = ["gkb"]


def gkb(A, b, k, reorth=True):
    """k steps of Golub-Kahan (Lanczos) bidiagonalisation of A started from b.

        beta1*u[0] = b,
        gamma[j]*v[j]   = A.T @ u[j] - delta[j-1]*v[j-1],
        delta[j]*u[j+1] = A @ v[j] - gamma[j]*u[j],

    which gives A @ V = U @ B with B the lower bidiagonal (k+1)-by-k matrix
    of diagonal gamma and subdiagonal delta (B[j+1, j] = delta[j]), the form
    tikhonov(..., 'lower') takes, and b = U @ [beta1, 0, ..., 0].  So

        x = V @ y,  y = argmin ||B @ y - [beta1, 0...]||^2 + mu^2*||y||^2

    is the Tikhonov solution for A and b restricted to the Krylov space
    span(V) = K_k(A.T A, A.T b), with ||A @ x - b|| = ||B @ y - [beta1, 0...]||
    while U has orthonormal columns.

    Parameters
    ----------
    A : array-like, sparse matrix or array, LinearOperator or dask array
        A NumPy array (or what NumPy makes a 2-D real array of), a SciPy
        sparse matrix or array, anything scipy.sparse.linalg.aslinearoperator
        accepts (matvec and rmatvec), or a dask.array.  Only products
        A @ v and A.T @ u are formed; a dask array's are computed by dask
        (on a dask.distributed cluster where a Client is active) and come
        back as NumPy vectors.  The entries of arrays must be finite; the
        products of operators and dask arrays are checked as they come.
    b : array-like
        m finite real values, m the rows of A.
    k : int >= 1
        The steps asked for; no more than min(m, n) exist.
    reorth : bool, default True
        True: full reorthogonalisation of both bases, classical Gram-Schmidt
        against every earlier vector, a second pass where the first removed
        more than half of the vector; U and V then stay orthonormal to
        rounding.  False: the plain recurrence, whose bases lose
        orthogonality as singular values converge.

    Breakdown.  A step whose gamma[j] or delta[j] is negligible,

        gamma[j] or delta[j] <= max(m, n)*eps*||B_j||_F,

    with ||B_j||_F the Frobenius norm of all gammas and deltas so far, the
    tested one included (gamma[0] is judged again with delta[0] known),
    ends the run early, and nothing is divided by it: a negligible gamma[j]
    (A.T @ u[j] lies in span(V)) leaves j steps; a negligible delta[j]
    (span(U) is invariant) leaves j+1 steps with delta[j] = 0 and U[:, j+1]
    a unit vector orthogonal to U[:, :j+1] (zero when m = j+1).  b = 0 gives
    no step.

    Returns
    -------
    GkbResult(gamma, delta, beta1, V, U, info)
        gamma, delta : (j,) the bidiagonal, j <= k steps done.
        beta1 : float, ||b||.
        V : (n, j) and U : (m, j+1), Fortran-ordered: the bases,
            U[:, 0] = b/beta1.
        info : Info with steps (j), requested (k), stop ('k' all k steps
            done; 'size' min(m, n) steps done; 'alpha' or 'beta' a breakdown,
            named after the recurrence's coefficient; 'b' b is zero),
            message (the same in words), negligible (the coefficient that
            ended the run, else NaN), threshold (max(m, n)*eps*||B_j||_F at
            the end), reorth.

    Example
    -------
    >>> import numpy as np, bandqr
    >>> n = 200; t = (np.arange(1, n + 1) - 0.5) / n
    >>> A = np.exp(-(t[:, None] - t[None, :]) ** 2 / (2 * 0.03 ** 2)) / n  # a Gaussian blur
    >>> b = A @ np.sin(np.pi * t)
    >>> gamma, delta, beta1, V, U, info = bandqr.gkb(A, b, 20)
    >>> B = np.zeros((21, 20)); j = np.arange(20)
    >>> B[j, j] = gamma; B[j + 1, j] = delta       # lower bidiagonal, 21-by-20
    >>> bool(np.linalg.norm(A @ V - U @ B) < 1e-12), bool(np.linalg.norm(V.T @ V - np.eye(20)) < 1e-12)
    (True, True)
    >>> y = bandqr.tikhonov(gamma, delta, np.r_[beta1, np.zeros(20)], 1e-3, "lower").X[:, 0]
    >>> x = V @ y                                  # the regularised solution
    """
    op = as_operator(A)
    b = _rhs(op, b)
    k = _steps(k)
    reorth = _switch(reorth, "reorth")
    return _bidiagonalise(op, b, k, reorth)


def _rhs(op, b):
    """b as a vector of finite values with a row of A each."""
    b = _core.as_vector(b, "b")
    if b.size != op.m:
        raise ValueError(f"b must have m = {op.m} entries (the rows of A), not {b.size}")
    if not np.all(np.isfinite(b)):
        raise ValueError("b must have finite entries")
    return b


def _steps(k):
    what = "k must be a positive integer (the number of steps)"
    if isinstance(k, (bool, np.bool_)):
        raise TypeError(f"{what}, not bool")
    try:
        k = operator.index(k)
    except TypeError:
        raise TypeError(f"{what}, not {type(k).__name__}") from None
    if k < 1:
        raise ValueError(f"{what}, not {k}")
    return k


def _switch(value, name):
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    try:
        index = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}") from None
    if index not in (0, 1):
        raise ValueError(f"{name} must be True or False, not {index}")
    return bool(index)


def _product(op, which, x, rows, step):
    """A @ x (which 0) or A.T @ x (which 1), checked where A's entries were not."""
    if not op.checked:
        return (op.times, op.times_t)[which](x)
    name = op.names[which]
    try:
        y = (op.times, op.times_t)[which](x)
    except NotImplementedError as error:
        raise TypeError(f"A: {name} is not implemented (A needs both products)") from error
    except (TypeError, ValueError) as error:
        raise type(error)(f"A: {name} failed (at step {step}): {error}") from error
    y = np.asarray(y)
    if y.dtype.kind not in "fiu":
        raise TypeError(f"A: {name} must give real numbers, not {y.dtype} (at step {step})")
    if y.size != rows or not (y.ndim <= 1 or (y.ndim == 2 and 1 in y.shape)):
        raise ValueError(f"A: {name} must give a vector of {rows} entries, not an array of shape "
                         f"{y.shape} (at step {step})")
    y = y.reshape(rows).astype(np.float64, copy=False)
    if not np.all(np.isfinite(y)):
        raise ValueError(f"A: {name} gave values that are not finite (at step {step})")
    return y


def _orthogonalise(Q, w):
    """w minus its projection on the orthonormal columns of Q, twice where the
    first pass cancelled more than half of w."""
    before = np.linalg.norm(w)
    w = w - Q @ (Q.T @ w)
    if np.linalg.norm(w) < before / math.sqrt(2):
        w = w - Q @ (Q.T @ w)
    return w


def _completion(U):
    """A unit vector orthogonal to the orthonormal columns of U, from the
    coordinate vector U represents least; zero if U is square."""
    m, j = U.shape
    u = np.zeros(m)
    if j >= m:
        return u
    u[np.argmin(np.sum(U ** 2, axis=1))] = 1.0
    u = u - U @ (U.T @ u)
    u = u - U @ (U.T @ u)
    return u / np.linalg.norm(u)


def _bidiagonalise(op, b, k, reorth, after_step=None):
    """The run of gkb on a checked Operator and b.  after_step(gamma, delta,
    beta1, j, v), if given, is called after each step j that is done (gamma
    and delta the first j entries, v = V[:, j-1]); True ends the run, with
    stop 'rule' unless it ended anyway (the hybrid solver's stopping
    rules)."""
    m, n = op.m, op.n
    beta1 = float(np.linalg.norm(b))
    u = b / beta1 if beta1 > 0 else np.zeros(m)
    w = _product(op, 1, u, n, 0)
    kmax = min(k, m, n)
    alpha = np.zeros(kmax)
    beta = np.zeros(kmax)
    V = np.zeros((n, kmax), order="F")
    U = np.zeros((m, kmax + 1), order="F")
    U[:, 0] = u
    factor = max(m, n) * np.finfo(np.float64).eps
    normB = 0.0
    steps = 0
    stop = "k"
    negligible = math.nan
    if beta1 == 0:
        stop = "b"
        kmax = 0
    for j in range(kmax):  # step j+1
        if j > 0:
            w = _product(op, 1, u, n, j + 1) - beta[j - 1] * V[:, j - 1]
            if reorth:
                w = _orthogonalise(V[:, :j], w)
        a = float(np.linalg.norm(w))
        normB = math.hypot(normB, a)
        if a <= factor * normB:
            stop, negligible = "alpha", a
            break
        alpha[j] = a
        V[:, j] = w / a
        p = _product(op, 0, V[:, j], m, j + 1) - a * u
        if reorth:
            p = _orthogonalise(U[:, :j + 1], p)
        c = float(np.linalg.norm(p))
        normB = math.hypot(normB, c)
        if j == 0 and a <= factor * normB:
            # Only now is there a norm to judge gamma[0] against.
            stop, negligible = "alpha", a
            break
        steps = j + 1
        if c <= factor * normB:
            stop, negligible = "beta", c
            U[:, j + 1] = _completion(U[:, :j + 1])
        else:
            beta[j] = c
            u = p / c
            U[:, j + 1] = u
        done = after_step is not None and bool(after_step(alpha[:steps], beta[:steps], beta1, steps, V[:, j]))
        if done and stop == "k":
            stop = "rule"
        if done or stop == "beta":
            break
    if stop == "k" and steps < k:
        stop = "size"
    messages = {
        "k": f"{steps} steps, as requested.",
        "size": f"{steps} steps: no more exist for a {m}-by-{n} A (k = {k} was asked for).",
        "alpha": f"breakdown after {steps} steps: the next diagonal entry gamma[{steps}] = "
                 f"{negligible:.3g} is negligible (A.T @ u lies in the span of V).",
        "beta": f"breakdown at step {steps}: delta[{steps - 1}] = {negligible:.3g} is negligible "
                f"(the span of U is invariant); delta[{steps - 1}] set to 0.",
        "b": "no step: b is zero.",
        "rule": f"{steps} steps: the caller's stopping rule ended the run.",
    }
    if stop == "alpha" and steps == 0:
        messages["alpha"] = (f"no step: A.T @ b is negligible (gamma[0] = {negligible:.3g}): b is orthogonal "
                             "to the range of A, so x = 0 is the least-squares solution.")
    info = Info(steps=steps, requested=k, stop=stop, message=messages[stop],
                negligible=negligible, threshold=factor * normB, reorth=reorth)
    if steps < alpha.size:
        alpha, beta = alpha[:steps].copy(), beta[:steps].copy()
        V, U = V[:, :steps].copy(order="F"), U[:, :steps + 1].copy(order="F")
    return GkbResult(alpha, beta, beta1, V, U, info)
