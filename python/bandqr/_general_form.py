# SPDX-License-Identifier: BSD-3-Clause
"""General-form Tikhonov regularisation as a standard-form problem, implicitly.

    minimise ||A x - b||^2 + mu^2 ||L (x - x0)||^2

becomes

    minimise ||Abar ybar - bbar||^2 + mu^2 ||ybar||^2,

Abar applied through an Operator, never formed (no n-by-n matrix, no
factorisation of A).  With r0 = b - A x0:

  no L          form.kind 'standard': Abar = A, bbar = r0, x = x0 + ybar.
  square L      'priorconditioned': Abar = A L^-1, bbar = r0,
                x = x0 + L^-1 ybar.
  p < n rows    'transformed', the standard-form transformation with the
  (or rank      A-weighted generalised inverse: W an orthonormal basis of
  below n)      null(L), A W = Qw Rw (QR, computed once),
                    L_A^+ = (I - W (A W)^+ A) L^+,  x_N = W (A W)^+ r0,
                    Abar = A L_A^+ = (I - Qw Qw.T) A L^+,
                    bbar = r0 - A x_N = (I - Qw Qw.T) r0,
                    x = x0 + x_N + L_A^+ ybar;
                a product with Abar or Abar.T costs one with A or A.T, one
                with L^+ or its transpose and a projection on the n - p
                columns of Qw; mapping back, one more product with A.

Where bbar is negligible against r0 (||bbar|| <= max(m, n) eps ||r0||:
x_N fits the data to rounding), it is set to zero.  In each kind
||A x - b|| = ||Abar ybar - bbar|| and ||L (x - x0)|| = ||ybar|| for the x
that ybar maps to, so the residual and solution norms of the projected
problem are the general form's; only GCV's count changes: the n - p
components in null(L) are fitted without penalty, so its denominator is
m - (n - p) - t(mu), and form.nullity = n - p goes to the compiled choice
as its nullity.

form is an Info: kind; L ('none', the built-in's name, 'matrix' or
'handles'); nullity (n - p, 0 but for 'transformed'); rows (the unknowns of
the standard form, n or p); back (ybar -> x); offset and map (back(ybar) =
offset + map(ybar), map linear; offset x0 + x_N, 0 where both are zero);
Lnorm (x -> ||L (x - x0)||, None for L as solves without times).
"""
import math
from types import SimpleNamespace

import numpy as np

from functools import partial

from ._callables import Compose, DistanceNorm, Shifted
from ._complex import adjoint_times, by_parts, vector
from ._norm import norm2
from ._operator import Operator, product
from ._penalty import penalty
from ._results import Info

__all__ = []

_EPS = np.finfo(np.float64).eps
_WHERE = "in the transformation to standard form"


def check_guess(value):
    """The option x0 as given: a vector of finite values (real or complex)."""
    from . import _core
    x0 = vector(value, "x0")
    x0 = _core.as_vector(value, "x0") if x0 is None else x0
    if not np.all(np.isfinite(x0)):
        raise ValueError("x0 must have finite entries")
    return x0


def standard_form_of(op, L=None, x0=None, nullspace=None, imagesize=None):
    """The general form's options (checked values, None where not given)
    against A, without a product with A: None where none is given, else
    what transform takes.  ValueError naming x0, L, nullspace or
    imagesize."""
    if L is None and x0 is None and nullspace is None and imagesize is None:
        return None
    n = op.n
    if x0 is not None and x0.size != n:
        raise ValueError(f"x0 must have {n} entries (the columns of A), not {x0.size}")
    if x0 is not None and not np.any(x0):
        x0 = None
    P = None
    if L is not None or nullspace is not None or imagesize is not None:
        if L is None:
            raise ValueError("nullspace applies to an L given as a matrix with fewer rows than columns"
                             if nullspace is not None else "imagesize applies to L = 'laplacian2d' or 'gradient2d'")
        P = penalty(L, n, nullspace, imagesize)
    return SimpleNamespace(x0=x0, penalty=P)


def _checked(op):
    """A's products, checked as they come where A's entries were not."""
    if not op.checked:
        return op.times, op.times_t
    return (partial(product, op, 0, rows=op.m, where=_WHERE), partial(product, op, 1, rows=op.n, where=_WHERE))


def _norm_estimate(times, times_t, n):
    """A lower estimate of ||A||_2: two steps of the power method on A.T A
    from a Weyl sequence, the scale against which A W is judged rank
    deficient."""
    v = np.mod(np.arange(1, n + 1) * math.sqrt(2), 1) - 0.5
    sigma = 0.0
    for _ in range(2):
        v = times_t(times(v / norm2(v)))
        sigma = math.sqrt(norm2(v))
        if sigma == 0:
            break
    return sigma


def _identity(y):
    return y


def _norm(x):
    return float(norm2(x))


class _Projection:
    """u -> u less its projection on the orthonormal columns of Qw."""

    def __init__(self, Qw):
        self.Qw = Qw

    def __call__(self, u):
        return u - self.Qw @ adjoint_times(self.Qw, u)


class _Weighted:
    """L_A^+ y from z = L^+ y: z less its A-weighted part in null(L),
    W (A W)^+ A z with A W = Qw Rw."""

    def __init__(self, pinv, W, Rw, Qw, times):
        self.pinv, self.W, self.Rw, self.Qw, self.times = pinv, W, Rw, Qw, times

    def __call__(self, y):
        z = self.pinv(y)
        return z - self.W @ np.linalg.solve(self.Rw, adjoint_times(self.Qw, self.times(z)))


def transform(op, b, prepared):
    """(Operator of Abar, bbar, form) of the standard form; prepared is
    standard_form_of's.  The products with A begin here; ValueError naming
    L where A is rank deficient on null(L)."""
    m, n = op.m, op.n
    form = Info(kind="standard", L="none", nullity=0, rows=n, back=_identity, offset=0.0, map=_identity,
                Lnorm=_norm)
    if prepared is None:
        return op, b, form
    times, times_t = _checked(op)
    x0 = np.zeros(n) if prepared.x0 is None else prepared.x0
    r0 = b if prepared.x0 is None else b - times(x0)
    P = prepared.penalty
    complex_ = op.complex or np.iscomplexobj(b) or np.iscomplexobj(x0)
    if P is None:
        form.update(back=Shifted(x0, _identity), offset=x0, Lnorm=DistanceNorm(x0))
        return Operator(m, n, times, times_t, False, op.names, complex_), r0, form
    if complex_:
        # L is real: on complex vectors it acts on their real and imaginary parts.
        P = type(P)(**{**vars(P), **{name: None if getattr(P, name) is None else by_parts(getattr(P, name))
                                     for name in ("times", "times_t", "pinv", "pinv_t")}})
    form.update(L=P.name, rows=P.rows,
                Lnorm=None if P.times is None else DistanceNorm(x0, P.times))
    if P.square:
        form.update(kind="priorconditioned", map=P.pinv, offset=x0, back=Shifted(x0, P.pinv))
        return (Operator(m, n, Compose(times, P.pinv), Compose(P.pinv_t, times_t), False, op.names, complex_), r0,
                form)
    W = P.W
    q = W.shape[1]
    AW = np.column_stack([times(W[:, j]) for j in range(q)])
    Qw, Rw = np.linalg.qr(AW)
    s = np.linalg.svd(Rw, compute_uv=False)
    # Rw is min(m, q)-by-q: fewer rows of A than null vectors leave A W of
    # rank below q, with fewer singular values than columns.
    if s.size < q or not s[-1] > max(m, n) * _EPS * max(s[0], _norm_estimate(times, times_t, n)):
        raise ValueError(f"A is rank deficient on the null space of L (A @ W has rank below its {q} columns): A and "
                         "L share a null vector, and the solution is not unique")

    project = _Projection(Qw)
    weighted = _Weighted(P.pinv, W, Rw, Qw, times)
    xN = W @ np.linalg.solve(Rw, adjoint_times(Qw, r0))
    b2 = project(r0)
    if norm2(b2) <= max(m, n) * _EPS * norm2(r0):
        # The null space of L fits the data to rounding: nothing is left to
        # regularise (as a negligible coefficient ends a bidiagonalisation).
        b2 = np.zeros(m)
    offset = x0 + xN
    form.update(kind="transformed", nullity=q, map=weighted, offset=offset, back=Shifted(offset, weighted))
    return (Operator(m, P.rows, Compose(project, Compose(times, P.pinv)),
                     Compose(P.pinv_t, Compose(times_t, project)), False, op.names, complex_), b2, form)
