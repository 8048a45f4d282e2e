# SPDX-License-Identifier: BSD-3-Clause
"""The penalty operator L of general-form Tikhonov regularisation, for n
unknowns: the option L of gkb and hybrid (a built-in's name, a matrix or
an object of solves) made into its products.

    Penalty.name      the built-in's name, 'matrix' or 'handles'
    Penalty.rows      p, the rows of L (the unknowns of the standard form)
    Penalty.square    True for a square invertible L (priorconditioning)
    Penalty.times     x -> L @ x, times_t: y -> L.T @ y (times None for
                      handles without times)
    Penalty.pinv      y -> L^+ @ y (L^-1 @ y where square), pinv_t: z ->
                      (L^+).T @ z, on the columns of a 2-D array too
    Penalty.W         an orthonormal basis of null(L), n-by-(n - rank(L))

The built-ins, products O(n) (1-D) or O(n log n) (2-D, by scipy.fft):

  'derivative1'  (n-1)-by-n, L @ x = np.diff(x); null space the constants.
                 L^+ @ y: the running sum [0, cumsum(y)] less its mean.
  'derivative2'  (n-2)-by-n, L @ x = np.diff(x, 2); null space the linear
                 functions.  L^+ @ y: the running sum taken twice, less its
                 projection on them.
  'laplacian2d'  n-by-n for an image of imagesize (r, c), n = r*c, x its
                 pixels in NumPy's (C) order, x.reshape((r, c)) (the toolbox's
                 images are in column order, MATLAB's): the
                 5-point Laplacian with zero values outside, L @ x =
                 vec(T_r X + X T_c), T = tridiag(-1, 2, -1); symmetric
                 positive definite.  L^-1 by the orthonormal 2-D DST-I, in
                 which L is the diagonal 4 sin(i pi/(2(r+1)))^2 +
                 4 sin(j pi/(2(c+1)))^2, i = 1..r, j = 1..c.
  'gradient2d'   the stacked first differences of the image, L @ x =
                 [vec(diff(X, axis=0)), vec(diff(X, axis=1))], (r-1)c +
                 r(c-1) rows, rank n - 1, null space the constants.  L^+ =
                 (L.T L)^+ L.T, L.T L the Laplacian with reflecting boundary,
                 diagonal in the orthonormal 2-D DCT-II with eigenvalues
                 4 sin(i pi/(2r))^2 + 4 sin(j pi/(2c))^2, i = 0..r-1, j =
                 0..c-1, the zero one (the constants) left out.

A matrix L (NumPy or SciPy sparse) with n columns: square, factored once by
LU (scipy.linalg.lu_factor; sparse: scipy.sparse.linalg.splu, with its
column ordering), an error where singular; or with p < n rows of full rank:
dense, a QR factorisation R of L.T computed once (Q not kept) and L^+ @ y =
L.T (R.T R)^-1 y, (L^+).T @ z = (R.T R)^-1 L z by the corrected
semi-normal equations (one step of refinement); sparse, the LU of the
augmented matrix [[s I, L.T], [L, 0]] (s the largest |L_ij|), whose
solutions with [0, y] and [s z, 0] are L^+ @ y and s (L^+).T @ z, refined
once.  The null space is nullspace where given (checked: L @ W = 0 to
rounding, n - p columns of full rank) or found by projecting n - p generic
columns (Weyl sequences) on it, twice.  An object (or mapping) with solve
(x -> L^-1 x) and solve_t (x -> L^-T x; solveT is read too), optionally
times (x -> L @ x), is a square invertible L; its results are checked as
they come.
"""
import math
import operator
from collections.abc import Mapping
from functools import partial
from types import SimpleNamespace

import numpy as np

from ._arguments import integral
from ._callables import Compose, MatrixProduct

__all__ = []

BUILT_IN = ("derivative1", "derivative2", "laplacian2d", "gradient2d")
_LEAST_COLUMNS = {"derivative1": 2, "derivative2": 3, "laplacian2d": 1, "gradient2d": 2}
_EPS = np.finfo(np.float64).eps
_WHAT = ("L must be a real 2-D array with finite entries (NumPy, or a SciPy sparse matrix or array), "
         "'derivative1', 'derivative2', 'laplacian2d', 'gradient2d', or an object with solve (x -> L^-1 x) "
         "and solve_t (x -> L^-T x)")


def _is_sparse(a):
    return (type(a).__module__ or "").startswith("scipy.sparse") and hasattr(a, "tocsc")


def _handle(L, name):
    """L's callable name (solve_t also as solveT), None where it has none."""
    names = (name, "solveT") if name == "solve_t" else (name,)
    found = [L.get(k) if isinstance(L, Mapping) else getattr(L, k, None) for k in names]
    found = [f for f in found if f is not None]
    if len(found) > 1:
        raise TypeError("L: give solve_t or solveT, not both")
    if found and not callable(found[0]):
        raise TypeError(f"L: {name} must be callable, not {type(found[0]).__name__}")
    return found[0] if found else None


def check_penalty(value):
    """The option L as given (not None): a built-in's name in lower case, a
    float64 array or CSC matrix with finite entries, or SimpleNamespace(solve,
    solve_t, times) of an object of solves; TypeError or ValueError naming L."""
    if isinstance(value, str):
        if value.lower() not in BUILT_IN:
            raise ValueError(f"{_WHAT}, not {value!r}")
        return value.lower()
    if _is_sparse(value):
        if np.dtype(value.dtype).kind not in "fiu":
            raise TypeError(f"{_WHAT}, not a sparse matrix of {value.dtype}")
        value = value.tocsc().astype(np.float64)
        if min(value.shape) < 1 or not np.all(np.isfinite(value.data)):
            raise ValueError(f"{_WHAT}: this one is empty or has entries that are not finite")
        return value
    if _handle(value, "solve") is not None or _handle(value, "solve_t") is not None:
        solve, solve_t = _handle(value, "solve"), _handle(value, "solve_t")
        if solve is None or solve_t is None:
            raise TypeError(f"{_WHAT}: this object lacks {'solve' if solve is None else 'solve_t'}")
        return SimpleNamespace(solve=solve, solve_t=solve_t, times=_handle(value, "times"))
    try:
        dense = np.asarray(value)
    except (TypeError, ValueError):
        raise TypeError(f"{_WHAT}, not {type(value).__name__}") from None
    if dense.dtype.kind not in "fiu":
        raise TypeError(f"{_WHAT}, not {type(value).__name__} of {dense.dtype}")
    if dense.ndim != 2 or dense.size == 0:
        raise ValueError(f"{_WHAT}, not an array of shape {dense.shape}")
    dense = np.asarray(dense, dtype=np.float64)
    if not np.all(np.isfinite(dense)):
        raise ValueError(f"{_WHAT}: this one has entries that are not finite")
    return dense


def check_nullspace(value):
    """The option nullspace as given: a 2-D float64 array of finite values."""
    what = "nullspace must be a real 2-D array of finite values (a basis of the null space of L)"
    if _is_sparse(value):
        value = value.toarray()
    try:
        a = np.asarray(value)
    except (TypeError, ValueError):
        raise TypeError(f"{what}, not {type(value).__name__}") from None
    if a.dtype.kind not in "fiu":
        raise TypeError(f"{what}, not {type(value).__name__} of {a.dtype}")
    if a.ndim != 2 or a.size == 0 or not np.all(np.isfinite(a)):
        raise ValueError(f"{what}, not this array of shape {a.shape}")
    return np.asarray(a, dtype=np.float64)


def check_imagesize(value):
    """The option imagesize as given: (rows, cols), two positive integers."""
    what = "imagesize must be (rows, cols), two positive integers"
    # A sequence of two: a tuple, a list or a 1-D array (not a set, whose
    # order is none, a 0-d array or a sparse matrix).
    ordered = isinstance(value, (tuple, list)) or (isinstance(value, np.ndarray) and value.ndim == 1)
    if not ordered or len(value) != 2:
        shown = f"a {value.ndim}-d array" if isinstance(value, np.ndarray) else f"{value!r}"
        raise TypeError(f"{what}, not {shown}" if ordered or isinstance(value, (str, bytes, np.ndarray))
                        else f"{what}, not {type(value).__name__}")
    try:
        pair = tuple(operator.index(integral(v)) for v in value)
    except TypeError:
        raise TypeError(f"{what}, not {value!r}") from None
    if isinstance(value[0], (bool, np.bool_)) or isinstance(value[1], (bool, np.bool_)) or min(pair) < 1:
        raise ValueError(f"{what}, not {value!r}")
    return pair


def penalty(L, n, nullspace, imagesize):
    """The Penalty of the checked option L for n unknowns, or ValueError
    naming L, nullspace or imagesize (no product with A is formed)."""
    is_matrix = isinstance(L, np.ndarray) or _is_sparse(L)
    if nullspace is not None and not (is_matrix and L.shape[0] < L.shape[1]):
        raise ValueError("nullspace applies to an L given as a matrix with fewer rows than columns")
    planar = isinstance(L, str) and L in ("laplacian2d", "gradient2d")
    if imagesize is not None and not planar:
        raise ValueError("imagesize applies to L = 'laplacian2d' or 'gradient2d'")
    if planar and (imagesize is None or imagesize[0] * imagesize[1] != n):
        raise ValueError(f"L = '{L}' needs imagesize, (rows, cols) with rows*cols = {n} (the columns of A)")
    if isinstance(L, str):
        if n < _LEAST_COLUMNS[L]:
            raise ValueError(f"L = '{L}' needs at least {_LEAST_COLUMNS[L]} columns of A")
        made = {"derivative1": _derivative1, "derivative2": _derivative2, "laplacian2d": _laplacian2d,
                "gradient2d": _gradient2d}[L]
        return made(n) if L.startswith("derivative") else made(*imagesize)
    if isinstance(L, SimpleNamespace):
        return _handles(L, n)
    return _matrix(L, n, nullspace)


class Penalty(SimpleNamespace):
    """name, rows, square, times, times_t, pinv, pinv_t, W (see the module)."""


# ---------------------------------------------------------------------------
# The built-ins; each product takes a vector (n,) or the columns of (n, k).

def _running_sum(y):
    """[0, cumsum(y)]: a solution z of diff(z) = y."""
    return np.concatenate([np.zeros((1,) + y.shape[1:]), np.cumsum(y, axis=0)])


def _running_sum_t(z):
    """The transpose of _running_sum: y[j] = sum(z[j+1:])."""
    return np.cumsum(z[:0:-1], axis=0)[::-1]


def _padded(y, k):
    pad = np.zeros((k,) + y.shape[1:])
    return np.concatenate([pad, y, pad])


def _leave(z, W):
    """z less its projection on the orthonormal columns of W."""
    return z - W @ (W.T @ z)


# The products are module-level functions and partials of them, so that
# the maps a result keeps pickle.

def _centre(z):
    return z - z.mean(axis=0)


def _difference_t(y, order):
    """The transpose of np.diff(x, order, axis=0)."""
    return (-1) ** order * np.diff(_padded(y, order), order, axis=0)


def _twice(f, x):
    return f(f(x))


def _derivative1(n):
    W = np.full((n, 1), 1 / math.sqrt(n))
    return Penalty(name="derivative1", rows=n - 1, square=False, W=W,
                   times=partial(np.diff, n=1, axis=0), times_t=partial(_difference_t, order=1),
                   pinv=Compose(_centre, _running_sum), pinv_t=Compose(_running_sum_t, _centre))


def _derivative2(n):
    t = np.arange(1, n + 1) - (n + 1) / 2
    W = np.column_stack([np.full(n, 1 / math.sqrt(n)), t / np.linalg.norm(t)])
    return Penalty(name="derivative2", rows=n - 2, square=False, W=W,
                   times=partial(np.diff, n=2, axis=0), times_t=partial(_difference_t, order=2),
                   pinv=Compose(partial(_leave, W=W), partial(_twice, _running_sum)),
                   pinv_t=Compose(partial(_twice, _running_sum_t), partial(_leave, W=W)))


def _on_vectors(function, r, c, x):
    images = function(x.reshape((r, c, -1)))
    return images.reshape((images.shape[0] * images.shape[1],) + x.shape[1:])


def _on_images(function, r, c):
    """function of an (r, c, k) stack of images as a function of the vector
    (n,) or the columns (n, k) of pixels in C order."""
    return partial(_on_vectors, function, r, c)


def _laplacian_times(X):
    Y = 4 * X
    Y[1:] -= X[:-1]
    Y[:-1] -= X[1:]
    Y[:, 1:] -= X[:, :-1]
    Y[:, :-1] -= X[:, 1:]
    return Y


def _dst_solve(lam, Y):
    from scipy.fft import dstn
    return dstn(dstn(Y, type=1, axes=(0, 1), norm="ortho") / lam[:, :, None], type=1, axes=(0, 1), norm="ortho")


def _dct_scale(inverse, Y):
    from scipy.fft import dctn, idctn
    return idctn(dctn(Y, type=2, axes=(0, 1), norm="ortho") * inverse[:, :, None], type=2, axes=(0, 1), norm="ortho")


def _laplacian2d(r, c):
    import scipy.fft  # noqa: F401  (needed by the solves: fail here, not in the run)
    # The 5-point Laplacian, zero outside the image: symmetric, so L^-T = L^-1.
    lam = (4 * np.sin(np.arange(1, r + 1) * np.pi / (2 * (r + 1))) ** 2)[:, None] + \
        4 * np.sin(np.arange(1, c + 1) * np.pi / (2 * (c + 1))) ** 2
    solve = _on_images(partial(_dst_solve, lam), r, c)
    times = _on_images(_laplacian_times, r, c)
    return Penalty(name="laplacian2d", rows=r * c, square=True, W=np.zeros((r * c, 0)),
                   times=times, times_t=times, pinv=solve, pinv_t=solve)


def _gradient_times(r, c, x):
    X = x.reshape((r, c, -1))
    vertical, horizontal = np.diff(X, axis=0), np.diff(X, axis=1)
    k = X.shape[2]
    return np.concatenate([vertical.reshape((r - 1) * c, k),
                           horizontal.reshape(r * (c - 1), k)]).reshape((-1,) + x.shape[1:])


def _gradient_times_t(r, c, y):
    split = (r - 1) * c
    k = y.reshape(y.shape[0], -1).shape[1]
    vertical = y[:split].reshape((r - 1, c, k))
    horizontal = y[split:].reshape((r, c - 1, k))
    zr, zc = np.zeros((1, c, k)), np.zeros((r, 1, k))
    X = -np.diff(np.concatenate([zr, vertical, zr]), axis=0) - np.diff(np.concatenate([zc, horizontal, zc],
                                                                                   axis=1), axis=1)
    return X.reshape((r * c,) + y.shape[1:])


def _gradient2d(r, c):
    import scipy.fft  # noqa: F401  (needed by the solves: fail here, not in the run)
    split = (r - 1) * c
    ev = (4 * np.sin(np.arange(r) * np.pi / (2 * r)) ** 2)[:, None] + 4 * np.sin(np.arange(c) * np.pi / (2 * c)) ** 2
    ev[0, 0] = 1.0
    inverse = 1 / ev
    inverse[0, 0] = 0.0                      # the constants: the null space
    times, times_t = partial(_gradient_times, r, c), partial(_gradient_times_t, r, c)
    # (L.T L)^+ by the cosine transform, scaled, transformed back.
    neumann = _on_images(partial(_dct_scale, inverse), r, c)
    n = r * c
    return Penalty(name="gradient2d", rows=split + r * (c - 1), square=False, W=np.full((n, 1), 1 / math.sqrt(n)),
                   times=times, times_t=times_t, pinv=Compose(neumann, times_t), pinv_t=Compose(times, neumann))


# ---------------------------------------------------------------------------
# A user's L.

def _checked_call(function, n, name, x):
    try:
        y = function(x)
    except (TypeError, ValueError) as error:
        raise type(error)(f"L: L.{name}(x) failed (in the transformation to standard form): {error}") from error
    y = np.asarray(y)
    if y.dtype.kind not in "fiu" or y.size != n or not (y.ndim <= 1 or (y.ndim == 2 and 1 in y.shape)):
        raise ValueError(f"L: L.{name}(x) must give a real vector of {n} entries, not an array of {y.dtype} "
                         f"of shape {y.shape} (in the transformation to standard form)")
    y = y.reshape(n).astype(np.float64, copy=False)
    if not np.all(np.isfinite(y)):
        raise ValueError(f"L: L.{name}(x) gave values that are not finite (in the transformation to standard form)")
    return y


def _checked(function, n, name):
    """function(x) checked as it comes: a real vector of n finite entries."""
    return partial(_checked_call, function, n, name)


def _handles(L, n):
    return Penalty(name="handles", rows=n, square=True, W=np.zeros((n, 0)),
                   times=None if L.times is None else _checked(L.times, n, "times"), times_t=None,
                   pinv=_checked(L.solve, n, "solve"), pinv_t=_checked(L.solve_t, n, "solve_t"))


def _singular(diagonal, size):
    d = np.abs(diagonal)
    return not (d.min() > size * _EPS * d.max())


class _SparseLU:
    """solve(x, trans) by SciPy's sparse LU of M.  SuperLU does not pickle,
    so a pickle keeps M and factors it again where it is loaded."""

    def __init__(self, M):
        from scipy.sparse.linalg import splu
        self.M, self.lu = M, splu(M)

    def __call__(self, x, trans=False):
        return self.lu.solve(np.asarray(x, dtype=np.float64), "T" if trans else "N")

    def __reduce__(self):
        return (_SparseLU, (self.M,))


def _dense_lu_solve(lu, x, trans=False):
    from scipy.linalg import lu_solve
    return lu_solve(lu, x, trans=1 if trans else 0, check_finite=False)


def _factored(M, sparse):
    """solve(x, trans) of the LU factorisation of the square M, and U's diagonal."""
    if sparse:
        try:
            solve = _SparseLU(M)
        except RuntimeError:                 # exactly singular
            return None, np.zeros(1)
        return solve, solve.lu.U.diagonal()
    import warnings
    from scipy.linalg import lu_factor
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")      # singular: judged by U's diagonal below
        lu = lu_factor(M, check_finite=False)
    return partial(_dense_lu_solve, lu), np.diag(lu[0])


class _AugmentedSolve:
    """L^+ y and (L^+).T z of a sparse L of p < n rows from the LU of the
    augmented K = [[s I, L.T], [L, 0]]: K [z; w] = [0; y] gives z = L^+ y,
    K [w; v] = [s z; 0] gives v = s (L^+).T z; each refined once."""

    def __init__(self, K, solve, s, n, p, transposed):
        self.K, self.solve, self.s, self.n, self.p, self.transposed = K, solve, s, n, p, transposed

    def _refined(self, rhs):
        z = self.solve(rhs)
        return z + self.solve(rhs - self.K @ z)

    def __call__(self, y):
        n, p, s = self.n, self.p, self.s
        if self.transposed:
            return self._refined(np.concatenate([s * y, np.zeros((p,) + y.shape[1:])]))[n:] / s
        return self._refined(np.concatenate([np.zeros((n,) + y.shape[1:]), y]))[:n]


class _SemiNormal:
    """L^+ y = L.T (R.T R)^-1 y (minimum norm) or (L^+).T z = (R.T R)^-1 L z
    (least squares, transposed) for a dense L of p < n rows, R.T R = L L.T
    from a QR of L.T: the corrected semi-normal equations, one step of
    refinement."""

    def __init__(self, L, R, transposed):
        self.L, self.R, self.transposed = L, R, transposed

    def _normal(self, v):
        from scipy.linalg import solve_triangular
        return solve_triangular(self.R, solve_triangular(self.R, v, trans=1), trans=0)

    def __call__(self, y):
        L = self.L
        if self.transposed:
            w = self._normal(L @ y)
            return w + self._normal(L @ (y - L.T @ w))
        z = L.T @ self._normal(y)
        return z + L.T @ self._normal(y - L @ z)


class _PowerOfTwo:
    """L^+ y = Ls^+ (2^-e y) or (L^+).T z = 2^-e (Ls^+).T z for L = 2^e Ls,
    from the solve of Ls (exact: powers of two)."""

    def __init__(self, solve, e, transposed):
        self.solve, self.e, self.transposed = solve, e, transposed

    def __call__(self, y):
        if self.transposed:
            return np.ldexp(self.solve(y), -self.e)
        return self.solve(np.ldexp(y, -self.e))


def _exponent(L, sparse):
    """e with L's largest magnitude in [2^(e-1), 2^e) (0 for a zero L)."""
    largest = float(abs(L).max()) if sparse else float(np.max(np.abs(L)))
    return math.frexp(largest)[1]


def _times_pow2(L, e, sparse):
    """L 2^e, exactly where the entries stay normal; a new matrix."""
    if sparse:
        L = L.copy()
        L.data = np.ldexp(L.data, e)
        return L
    return np.ldexp(L, e)


def _matrix(L, n, nullspace):
    p, columns = L.shape
    if columns != n:
        raise ValueError(f"L must have {n} columns (the columns of A), not {columns}")
    if p > n:
        raise ValueError(f"L must be square, or have fewer rows than columns and full row rank, not {p}-by-{n}")
    sparse = _is_sparse(L)
    Lt = L.T.tocsr() if sparse else L.T
    P = Penalty(name="matrix", rows=p, square=p == n, W=np.zeros((n, 0)), times=MatrixProduct(L),
                times_t=MatrixProduct(Lt))
    if p == n:
        solve, diagonal = _factored(L, sparse)
        if solve is None or _singular(diagonal, n):
            raise ValueError("L is square but singular to working precision; give an L of full row rank and its "
                             "nullspace instead")
        P.pinv, P.pinv_t = solve, partial(solve, trans=True)
        return P
    # L = 2^e Ls with Ls's largest entry in [0.5, 1) (exact): the solves
    # below square the scale of what they factor, so they factor Ls, and
    # L^+ y = Ls^+ (2^-e y), (L^+)' z = 2^-e (Ls^+)' z.
    e = _exponent(L, sparse)
    Ls = _times_pow2(L, -e, sparse)
    Lst = Ls.T.tocsr() if sparse else Ls.T
    if sparse:
        from scipy import sparse as sp
        s = float(abs(Ls).max())
        K = sp.bmat([[s * sp.identity(n), Lst], [Ls, None]], format="csc")
        solve, diagonal = _factored(K, True)
        singular = solve is None or _singular(diagonal, n + p)
        scaled_pinv, scaled_pinv_t = _AugmentedSolve(K, solve, s, n, p, False), _AugmentedSolve(K, solve, s, n, p, True)
    else:
        R = np.linalg.qr(Lst, mode="r")
        singular = _singular(np.diag(R), n)
        scaled_pinv, scaled_pinv_t = _SemiNormal(Ls, R, False), _SemiNormal(Ls, R, True)
    P.pinv, P.pinv_t = _PowerOfTwo(scaled_pinv, e, False), _PowerOfTwo(scaled_pinv_t, e, True)
    if singular:
        raise ValueError(f"L must have full row rank (its {p} rows linearly independent)")
    q = n - p
    if nullspace is None:
        # Weyl sequences, equidistributed in [-1/2, 1/2), a column per
        # irrational step sqrt(2) + j*sqrt(3): generic, and made without a loop.
        W = np.mod(np.arange(1, n + 1)[:, None] * (math.sqrt(2) + np.arange(1, q + 1) * math.sqrt(3)), 1) - 0.5
        for _ in range(2):
            W = W - P.pinv(L @ W)
            W, _ = np.linalg.qr(W)
    else:
        if nullspace.shape != (n, q):
            raise ValueError(f"nullspace must be a {n}-by-{q} array (the n - p = {q} vectors of the null space of "
                             f"L), not {nullspace.shape[0]}-by-{nullspace.shape[1]}")
        W, Rw = np.linalg.qr(nullspace)
        # L @ W against the rounding of a product with L.
        norm1 = (lambda M: abs(M).sum(axis=0).max())
        if _singular(np.diag(Rw), n) or norm1(L @ W) > math.sqrt(_EPS) * norm1(L):
            raise ValueError("nullspace must be a basis of the null space of L (L @ nullspace = 0, its columns "
                             "independent)")
    P.W = np.asarray(W)
    return P
