# SPDX-License-Identifier: BSD-3-Clause
"""The eight single-mu kernels: the MEX modules' arithmetic, bit for bit.

Vectors are any array-like of real numbers, 1-D or 2-D with one row or one
column (converted to contiguous float64 with one copy at most); results are
1-D float64 arrays, and a rotation table Q is a (K, 2) array, c in column 0
and s in column 1, Fortran-ordered as the kernels read it.
"""
from . import _core
from ._arguments import warn_if_cut
from ._results import Factorization

__all__ = ["factor_upper", "factor_lower", "rotate_upper", "rotate_upper_t",
           "rotate_lower", "rotate_lower_t", "subst_upper", "subst_lower"]


def factor_upper(gamma, delta, mu):
    """QR factorization of [B; mu*I] for an upper bidiagonal n-by-n B.

    B[i, i] = gamma[i] (n entries, n >= 1), B[i, i+1] = delta[i] (n-1
    entries), mu a real scalar.  2n-1 plane rotations give Q'*[B; mu*I] =
    [R; 0] with R upper bidiagonal n-by-n, not normalised (its diagonal may
    be negative).

    Parameters
    ----------
    gamma : array_like
        The diagonal of B, n >= 1 real values.
    delta : array_like
        Its off-diagonal, n-1 real values.
    mu : float
        The damping, a real scalar.

    Returns
    -------
    Factorization
        (Q, g, d): the table Q, shape (2n-1, 2), row 0 acting on (B row 0,
        damping row 0), row 2i-1 on (damping row i, damping row i-1), row 2i
        on (B row i, damping row i); R's diagonal g (n) and superdiagonal d (n-1).

    See Also
    --------
    factor_lower : The same for a lower bidiagonal B.
    rotate_upper_t : Q.T @ x for the table: the right-hand side of R.

    Examples
    --------
    >>> import bandqr
    >>> Q, g, d = bandqr.factor_upper([1.0, 2.0], [1.0], 1.0)
    >>> Q.shape, g.tolist(), d.tolist()
    ((3, 2), [-1.414213562373095, 2.3452078799117144], [-0.7071067811865475])
    """
    warn_if_cut(gamma, "gamma")
    warn_if_cut(delta, "delta")
    return Factorization(*_core.factor_upper(gamma, delta, mu))


def factor_lower(gamma, delta, mu):
    """QR factorization of [B; mu*I] for a lower bidiagonal (n+1)-by-n B.

    B[i, i] = gamma[i] (n entries, n >= 1), B[i+1, i] = delta[i] (n entries),
    mu a real scalar.  2n plane rotations give Q'*[B; mu*I] = [R; 0] with R
    upper bidiagonal n-by-n.

    Parameters
    ----------
    gamma : array_like
        The diagonal of B, n >= 1 real values.
    delta : array_like
        Its off-diagonal, n real values.
    mu : float
        The damping, a real scalar.

    Returns
    -------
    Factorization
        (Q, g, d): the table Q, shape (2n, 2), row 2i acting on (B row i,
        damping row i), row 2i+1 on (B row i, B row i+1); R's diagonal g (n) and superdiagonal d (n-1).

    See Also
    --------
    factor_upper : The same for an upper bidiagonal B.
    tikhonov : The whole solve, for many mu at once.

    Examples
    --------
    >>> import bandqr
    >>> Q, g, d = bandqr.factor_lower([1.0, 2.0], [1.0, 1.0], 1.0)
    >>> Q.shape, g.tolist(), d.tolist()
    ((4, 2), [-1.7320508075688776, 2.1602468994692865], [-1.1547005383792517])
    """
    warn_if_cut(gamma, "gamma")
    warn_if_cut(delta, "delta")
    return Factorization(*_core.factor_lower(gamma, delta, mu))


def rotate_upper(Q, x):
    """Apply an upper rotation table: y = Q @ x, Q of shape (2n-1, 2), x of 2n entries.

    The rotations are applied transposed, from the last row of the table to
    the first; rotate_upper_t undoes it (to rounding).

    Parameters
    ----------
    Q : array_like
        The rotation table, shape (2n-1, 2): c in column 0, s in column 1.
    x : array_like
        The vector, 2n real values.

    Returns
    -------
    numpy.ndarray
        The vector y = Q @ x, float64, 2n entries.

    See Also
    --------
    rotate_upper_t : Q.T @ x, its inverse.
    factor_upper : The table's factorisation.

    Examples
    --------
    >>> import bandqr
    >>> Q, g, d = bandqr.factor_upper([3.0], [], 4.0)
    >>> bandqr.rotate_upper(Q, [1.0, 0.0]).tolist()
    [-0.6000000000000001, -0.8]
    """
    warn_if_cut(Q, "Q")
    warn_if_cut(x, "x")
    return _core.rotate_upper(Q, x)


def rotate_upper_t(Q, x):
    """Apply an upper rotation table transposed: y = Q.T @ x, x of 2n entries.

    The rotations in the order factor_upper made them: applied to [b; 0] it
    gives R's right-hand side in y[:n], and the sum of squares of y[n:] is
    the damped minimum.

    Parameters
    ----------
    Q : array_like
        The rotation table, shape (2n-1, 2): c in column 0, s in column 1.
    x : array_like
        The vector, 2n real values.

    Returns
    -------
    numpy.ndarray
        The vector y = Q.T @ x, float64, 2n entries.

    See Also
    --------
    rotate_upper : Q @ x.
    subst_upper : The solve with R that follows.

    Examples
    --------
    >>> import bandqr
    >>> Q, g, d = bandqr.factor_upper([3.0], [], 4.0)
    >>> bandqr.rotate_upper_t(Q, [3.0, 4.0]).tolist()
    [-5.0, 0.0]
    """
    warn_if_cut(Q, "Q")
    warn_if_cut(x, "x")
    return _core.rotate_upper_t(Q, x)


def rotate_lower(Q, x):
    """Apply a lower rotation table: y = Q @ x, Q of shape (2n, 2), x of 2n+1 entries.

    The rotations are applied transposed, from the last row of the table to
    the first; rotate_lower_t undoes it (to rounding).

    Parameters
    ----------
    Q : array_like
        The rotation table, shape (2n, 2): c in column 0, s in column 1.
    x : array_like
        The vector, 2n+1 real values.

    Returns
    -------
    numpy.ndarray
        The vector y = Q @ x, float64, 2n+1 entries.

    See Also
    --------
    rotate_lower_t : Q.T @ x, its inverse.
    factor_lower : The table's factorisation.

    Examples
    --------
    >>> import bandqr
    >>> Q, g, d = bandqr.factor_lower([1.0], [2.0], 2.0)
    >>> [round(v, 12) for v in bandqr.rotate_lower(Q, [-3.0, 0.0, 0.0])]
    [1.0, 2.0, 2.0]
    """
    warn_if_cut(Q, "Q")
    warn_if_cut(x, "x")
    return _core.rotate_lower(Q, x)


def rotate_lower_t(Q, x):
    """Apply a lower rotation table transposed: y = Q.T @ x, x of 2n+1 entries (n >= 0).

    The rotations in the order factor_lower made them; with the solve by R,
    the damped least-squares solution for a lower B (below).

    Parameters
    ----------
    Q : array_like
        The rotation table, shape (2n, 2): c in column 0, s in column 1.
    x : array_like
        The vector, 2n+1 real values.

    Returns
    -------
    numpy.ndarray
        The vector y = Q.T @ x, float64, 2n+1 entries.

    See Also
    --------
    rotate_lower : Q @ x.
    subst_upper : The solve with R that follows.

    Examples
    --------
    >>> import numpy as np, bandqr
    >>> gamma, delta, b, mu = [1.0, 2.0], [1.0, 1.0], [1.0, 2.0, 3.0], 1.0
    >>> Q, g, d = bandqr.factor_lower(gamma, delta, mu)
    >>> z = bandqr.rotate_lower_t(Q, np.concatenate([b, np.zeros(2)]))
    >>> y = bandqr.subst_upper(g, d, z[:2])          # the minimiser
    >>> np.allclose(y, [2 / 7, 15 / 14]), np.isclose(np.sum(z[2:] ** 2), 79 / 14)
    (True, True)
    """
    warn_if_cut(Q, "Q")
    warn_if_cut(x, "x")
    return _core.rotate_lower_t(Q, x)


def subst_upper(gamma, delta, b):
    """Solve B @ y = b for an upper bidiagonal n-by-n B: back substitution.

    B[i, i] = gamma[i] (n entries), B[i, i+1] = delta[i] (n-1), b of n
    entries.  No pivoting and no test: a zero gamma[i] gives an infinity or
    a NaN, which the recurrence carries on.

    Parameters
    ----------
    gamma : array_like
        The diagonal of B, n real values.
    delta : array_like
        Its superdiagonal, n-1 real values.
    b : array_like
        The right-hand side, n real values.

    Returns
    -------
    numpy.ndarray
        The solution y, float64, n entries.

    See Also
    --------
    subst_lower : Forward substitution for a lower B.
    factor_upper : R of the damped problem, for this solve.

    Examples
    --------
    >>> import bandqr
    >>> bandqr.subst_upper([2.0, 4.0, 5.0], [1.0, 2.0], [3.0, 14.0, 10.0]).tolist()
    [0.25, 2.5, 2.0]
    """
    warn_if_cut(gamma, "gamma")
    warn_if_cut(delta, "delta")
    warn_if_cut(b, "b")
    return _core.subst_upper(gamma, delta, b)


def subst_lower(gamma, delta, b):
    """Solve B @ y = b for a lower bidiagonal n-by-n B: forward substitution.

    B[i, i] = gamma[i] (n entries), B[i+1, i] = delta[i] (n-1), b of n
    entries.

    Parameters
    ----------
    gamma : array_like
        The diagonal of B, n real values.
    delta : array_like
        Its subdiagonal, n-1 real values.
    b : array_like
        The right-hand side, n real values.

    Returns
    -------
    numpy.ndarray
        The solution y, float64, n entries.

    See Also
    --------
    subst_upper : Back substitution for an upper B.

    Examples
    --------
    >>> import bandqr
    >>> bandqr.subst_lower([2.0, 4.0, 5.0], [1.0, 2.0], [2.0, 5.0, 12.0]).tolist()
    [1.0, 1.0, 2.0]
    """
    warn_if_cut(gamma, "gamma")
    warn_if_cut(delta, "delta")
    warn_if_cut(b, "b")
    return _core.subst_lower(gamma, delta, b)
