# SPDX-License-Identifier: BSD-3-Clause
"""The results of bandqr's functions: named tuples in the toolbox's output
order, and Info, the toolbox's info struct."""
from collections import namedtuple

__all__ = ["Info", "Factorization", "TikhonovResult", "GkbResult", "RegparamResult", "HybridResult",
           "SparseResult"]


class Info(dict):
    """A dict whose keys are the toolbox's field names, also read as
    attributes: ``info.gcv`` is ``info["gcv"]``."""

    __slots__ = ()

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name) from None

    def __dir__(self):
        return sorted(set(self) | set(dir(dict)))

    def __repr__(self):
        return f"Info({dict.__repr__(self)})"


Factorization = namedtuple("Factorization", ["Q", "g", "d"])
Factorization.__doc__ = """Q'*[B; mu*I] = [R; 0]: the rotation table Q, shape (K, 2), and R's
diagonal g (n) and superdiagonal d (n-1)."""

TikhonovResult = namedtuple("TikhonovResult", ["X", "rho", "eta", "info"])
TikhonovResult.__doc__ = """The solutions X, shape (n, number asked for), their residual norms rho and
solution norms eta (one per mu), and info (trace, residualTrace, gcv, dEta2,
curvature: one value per mu each)."""

GkbResult = namedtuple("GkbResult", ["gamma", "delta", "beta1", "V", "U", "info"])
GkbResult.__doc__ = """Golub-Kahan bidiagonalisation: A @ V = U @ B with B the lower bidiagonal
(j+1)-by-j matrix of diagonal gamma and subdiagonal delta, b = beta1*U[:, 0];
info tells how the run went (steps, requested, stop, message, negligible,
threshold, reorth)."""

RegparamResult = namedtuple("RegparamResult", ["mu", "info"])
RegparamResult.__doc__ = """The chosen mu and info: the rule's grid (mu, rho, eta, trace, residualTrace,
gcv, curvature, ...), the quantities at the chosen mu, how it was chosen and
the flags edge and flat (see regparam)."""

HybridResult = namedtuple("HybridResult", ["x", "mu", "info"])
HybridResult.__doc__ = """The regularised solution x of the step returned, its mu, and info: the
run's history step by step (mu, rho, eta, G, weight, ...), the step
returned (best, 0-based), why the run stopped, and that step's choice as
regparam's info (see hybrid)."""

SparseResult = namedtuple("SparseResult", ["x", "lambda_", "info"])
SparseResult.__doc__ = """The solution x, lambda of the last outer step (lambda_: lambda is a
Python keyword), and info: each outer step's mu, lambda, R, residual, inner
steps, change (and error with xtrue), and the KKT residual of x (see
sparse)."""
