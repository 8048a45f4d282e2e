# SPDX-License-Identifier: BSD-3-Clause
"""A of a Golub-Kahan run, checked and wrapped as its two products.

A is a NumPy array (or anything NumPy turns into a 2-D array of real
numbers), a SciPy sparse matrix or array, a dask array, or anything
scipy.sparse.linalg.aslinearoperator takes (a LinearOperator, an object
with shape, matvec and rmatvec).  SciPy and dask are imported only when A
is one of theirs.
"""
import numpy as np

from ._callables import MatrixProduct

__all__ = ["Operator", "as_operator", "product"]

_what = ("A must be a real or complex 2-D array (NumPy or dask), a SciPy sparse matrix or array, "
         "or a LinearOperator with matvec and rmatvec")


class Operator:
    """m, n, times(x) = A @ x and times_t(u) = A.T @ u as NumPy vectors.

    checked: whether the products must be checked as they come (shape,
    numbers, finite), because A's entries were not: LinearOperators and
    dask arrays, whose entries are not read up front.  complex: A holds
    complex numbers, and times_t is the conjugate transpose's product
    A^H @ u (a LinearOperator's rmatvec is).
    """

    def __init__(self, m, n, times, times_t, checked, names, complex=False):
        self.m, self.n = m, n
        self.complex = complex
        self.times, self.times_t = times, times_t
        self.checked = checked
        self.names = names   # how the two products read in messages


class _DaskProduct:
    """x -> (A @ x) computed by dask, as a NumPy array."""

    def __init__(self, A):
        self.A = A

    def __call__(self, x):
        return np.asarray((self.A @ x).compute())


def _module_of(A):
    return type(A).__module__ or ""


def _is_dask_array(A):
    return _module_of(A).startswith("dask.array") and hasattr(A, "compute")


def _is_sparse(A):
    return _module_of(A).startswith("scipy.sparse") and hasattr(A, "tocsr")


def _real(dtype):
    """Whether A of dtype is complex; TypeError where it holds no numbers."""
    if dtype is None:
        return False
    dtype = np.dtype(dtype)
    if dtype.kind not in "fiuc":
        raise TypeError(f"A must hold real or complex numbers, not {dtype}")
    return dtype.kind == "c"


def _shape(shape):
    if len(shape) != 2 or not all(isinstance(s, (int, np.integer)) for s in shape) or min(shape) < 1:
        raise ValueError(f"A must be a nonempty 2-D array or operator, not one of shape {tuple(shape)}")
    return int(shape[0]), int(shape[1])


def as_operator(A):
    """The Operator of A; TypeError or ValueError naming A if it does not fit."""
    if _is_dask_array(A):
        complex_ = _real(A.dtype)
        m, n = _shape(A.shape)
        from ._dask import BlockProduct, has_scipy_sparse_chunks
        if has_scipy_sparse_chunks(A):
            # Each chunk's own product: dask's goes through tensordot, which
            # SciPy's sparse matrices do not take.
            return Operator(m, n, BlockProduct(A, False), BlockProduct(A, True), True, ("A @ v", "A.T @ u"),
                            complex_)
        At = A.conj().T if complex_ else A.T
        return Operator(m, n, _DaskProduct(A), _DaskProduct(At), True, ("A @ v", "A.T @ u"), complex_)
    if _is_sparse(A):
        complex_ = _real(A.dtype)
        m, n = _shape(A.shape)
        A = A.tocsr()
        wanted = np.complex128 if complex_ else np.float64
        if A.dtype != wanted:
            A = A.astype(wanted)
        if not np.all(np.isfinite(A.data)):
            raise ValueError("A must have finite entries")
        At = A.conj().T.tocsr() if complex_ else A.T
        return Operator(m, n, MatrixProduct(A), MatrixProduct(At), False, ("A @ v", "A.T @ u"), complex_)
    if hasattr(A, "matvec") and hasattr(A, "shape") and not isinstance(A, np.ndarray):
        from scipy.sparse.linalg import aslinearoperator
        try:
            op = aslinearoperator(A)
        except (TypeError, ValueError) as error:
            raise TypeError(f"{_what}: {error}") from None
        complex_ = _real(op.dtype)
        m, n = _shape(op.shape)
        return Operator(m, n, op.matvec, op.rmatvec, True, ("A.matvec(v)", "A.rmatvec(u)"), complex_)
    try:
        dense = np.asarray(A).view(np.ndarray)
    except (TypeError, ValueError):
        raise TypeError(f"{_what}, not {type(A).__name__}") from None
    if dense.dtype.kind not in "fiuc":
        if dense.dtype.kind == "O":
            raise TypeError(f"{_what}, not {type(A).__name__}")
        raise TypeError(f"A must hold real or complex numbers, not {dense.dtype}")
    m, n = _shape(dense.shape)
    complex_ = dense.dtype.kind == "c"
    dense = np.asarray(dense, dtype=np.complex128 if complex_ else np.float64)
    if not np.all(np.isfinite(dense)):
        raise ValueError("A must have finite entries")
    At = dense.conj().T if complex_ else dense.T
    return Operator(m, n, MatrixProduct(dense), MatrixProduct(At), False, ("A @ v", "A.T @ u"), complex_)


def product(op, which, x, rows, where):
    """A @ x (which 0) or A.T @ x (which 1), checked where A's entries were not;
    where ('at step 3') says in the messages where the product was formed."""
    if not op.checked:
        return (op.times, op.times_t)[which](x)
    name = op.names[which]
    try:
        y = (op.times, op.times_t)[which](x)
    except NotImplementedError as error:
        raise TypeError(f"A: {name} is not implemented (A needs both products)") from error
    except (TypeError, ValueError) as error:
        raise type(error)(f"A: {name} failed ({where}): {error}") from error
    y = np.asarray(y)
    complex_ = op.complex or np.iscomplexobj(x)
    if y.dtype.kind not in ("fiuc" if complex_ else "fiu"):
        raise TypeError(f"A: {name} must give {'numbers' if complex_ else 'real numbers'}, not {y.dtype} ({where})")
    if y.size != rows or not (y.ndim <= 1 or (y.ndim == 2 and 1 in y.shape)):
        raise ValueError(f"A: {name} must give a vector of {rows} entries, not an array of shape "
                         f"{y.shape} ({where})")
    y = y.reshape(rows).astype(np.complex128 if y.dtype.kind == "c" else np.float64, copy=False)
    if not np.all(np.isfinite(y)):
        raise ValueError(f"A: {name} gave values that are not finite ({where})")
    return y
