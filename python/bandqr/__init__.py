# SPDX-License-Identifier: BSD-3-Clause
"""bandqr: Tikhonov regularisation after Golub-Kahan bidiagonalisation.

    minimise ||B @ y - b||^2 + mu^2*||y||^2,  B bidiagonal,

by a fixed sequence of plane rotations, O(n) per mu, and many mu at once in
SIMD lanes and threads; the same C++ core as the MATLAB/Octave modules,
every result bit for bit theirs.

    factor_upper, factor_lower          QR of [B; mu*I]: Factorization(Q, g, d)
    rotate_upper, rotate_upper_t,       y = Q @ x, Q.T @ x for a rotation table
    rotate_lower, rotate_lower_t
    subst_upper, subst_lower            y solving B @ y = b, B square bidiagonal
    tikhonov                            the sweep over many mu: (X, rho, eta, info)
    gkb                                 Golub-Kahan bidiagonalisation of A (NumPy,
                                        SciPy sparse, LinearOperator, dask)
    regparam                            the choice of mu for a bidiagonal problem
                                        by a rule: (mu, info)
    hybrid                              Golub-Kahan with mu chosen at every step and
                                        a stopping rule: (x, mu, info)
    sparse                              total variation, l1 and x >= 0 by reweighted
                                        hybrid runs: (x, lambda_, info)
    plot_lcurve, plot_gcv               plots of tikhonov's results (matplotlib)
    plot                                plots of regparam's and hybrid's info
    ChoiceWarning, FlatWarning,         a choice that means little (flat) or lies
    EdgeWarning                         on its grid's edge
    UnattainedWarning, MaxStepsWarning, a hybrid run that ended badly (its
    CollapseWarning, FittedWarning      ChoiceWarnings)
    PrecisionWarning                    long doubles cut to float64

Arguments are array-likes of real numbers (converted to float64 with one
copy at most), indices are 0-based, and an argument that does not fit
raises TypeError or ValueError naming it.
"""
from ._arguments import PrecisionWarning
from ._choice import (ChoiceWarning, CollapseWarning, EdgeWarning, FittedWarning, FlatWarning, MaxStepsWarning,
                      UnattainedWarning)
from ._core import __version__
from ._gkb import gkb
from ._hybrid import hybrid
from ._kernels import (factor_lower, factor_upper, rotate_lower, rotate_lower_t,
                       rotate_upper, rotate_upper_t, subst_lower, subst_upper)
from ._plot import plot, plot_gcv, plot_lcurve
from ._regparam import regparam
from ._results import Factorization, GkbResult, HybridResult, Info, RegparamResult, SparseResult, TikhonovResult
from ._sparse import sparse
from ._tikhonov import tikhonov

__all__ = ["__version__", "factor_upper", "factor_lower", "rotate_upper", "rotate_upper_t",
           "rotate_lower", "rotate_lower_t", "subst_upper", "subst_lower", "tikhonov", "gkb",
           "regparam", "hybrid", "sparse", "plot_lcurve", "plot_gcv", "plot", "ChoiceWarning", "FlatWarning",
           "EdgeWarning", "UnattainedWarning", "MaxStepsWarning", "CollapseWarning", "FittedWarning",
           "PrecisionWarning", "Info", "Factorization", "TikhonovResult", "GkbResult", "RegparamResult", "HybridResult",
           "SparseResult"]
