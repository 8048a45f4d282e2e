# SPDX-License-Identifier: BSD-3-Clause
"""Complex data.  Golub-Kahan bidiagonalisation of a complex A started from
a complex b, in complex arithmetic with the conjugate transpose A^H,

    beta1 u_1 = b,  alpha_j v_j = A^H u_j - beta_(j-1) v_(j-1),
    beta_j u_(j+1) = A v_j - alpha_j u_j,

with alpha_j = ||.|| and beta_j = ||.|| real and >= 0, gives A V = U B with
B real: the compiled core (the sweep, the choice, the stopping rules)
applies to B unchanged, and x = V y is complex.  The helpers here keep the
real path as it was: a real array's adjoint is its transpose, no copy.
"""
import numpy as np

__all__ = ["adjoint_times", "inner", "vector", "by_parts"]


def adjoint_times(Q, w):
    """Q^H @ w: Q.T @ w, conjugated where complex as conj(Q.T @ conj(w)), so
    that Q (a basis of many columns) is never copied."""
    if np.iscomplexobj(Q) or np.iscomplexobj(w):
        return (Q.T @ np.conj(w)).conj()
    return Q.T @ w


def inner(v, x):
    """v^H x."""
    return np.vdot(v, x) if np.iscomplexobj(v) or np.iscomplexobj(x) else v @ x


def vector(value, name):
    """A complex argument as a 1-D complex128 array (1-D, or 2-D with one row
    or one column); None where value is not complex (the real checks take
    it)."""
    if not (np.iscomplexobj(value) or (isinstance(value, (list, tuple)) and any(isinstance(v, complex)
                                                                                for v in np.ravel(value)))):
        return None
    a = np.asarray(value)
    if not (a.ndim <= 1 or (a.ndim == 2 and 1 in a.shape)):
        raise ValueError(f"{name} must be a vector (1-D, or 2-D with one row or one column), not an array of shape "
                         f"{a.shape}")
    return np.ascontiguousarray(a, dtype=np.complex128).reshape(-1)


class by_parts:
    """A real-linear map f applied to a complex vector by its real and
    imaginary parts, f(x.real) + 1j f(x.imag); to a real one as it is.  The
    penalties are real: this is L acting on complex x."""

    def __init__(self, f):
        self.f = f

    def __call__(self, x):
        if np.iscomplexobj(x):
            return self.f(np.ascontiguousarray(x.real)) + 1j * self.f(np.ascontiguousarray(x.imag))
        return self.f(x)
