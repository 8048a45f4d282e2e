# SPDX-License-Identifier: BSD-3-Clause
"""Reference solvers of ||A x - b||^2 + lambda*R(x) (x >= 0 optional),
written from the mathematics and independent of bandqr: the judges of
bandqr.sparse in the tests and the benchmark.

l1 and l2 (R = ||x||_1, ||x||^2, with or without x >= 0): FISTA (Beck and
Teboulle, SIAM J. Imaging Sci. 2, 2009), step 1/L with L = 2*||A||^2 (+
2*lambda for l2), the prox a soft threshold or a scaling, then the bound.

tv (isotropic on an image, or 1-D): the primal-dual method of Chambolle
and Pock (J. Math. Imaging Vis. 40, 2011) on min F(K x) + G(x), K = [A;
D], F(y, q) = ||y - b||^2 + lambda*sum_i |q_i| (q_i a pixel's gradient), G
the indicator of x >= 0 or zero; sigma*tau*||K||^2 < 1.  The prox of F*
is (v - sigma*b)/(1 + sigma/2) on the data part and the projection on
|q_i| <= lambda on the gradient part.

Each runs until the relative change of x stays below tol (or maxit).
"""
import numpy as np

__all__ = ["gradient_matrix", "objective", "fista", "chambolle_pock", "reference"]


def gradient_matrix(n, imagesize=None):
    """D as bandqr_sparse defines it: forward differences, the last row
    (column) of an image without one; 2-D stacked vertical then
    horizontal (a dense matrix: the references are for small problems)."""
    def forward(k):
        G = np.diag(-np.ones(k)) + np.diag(np.ones(k - 1), 1)
        G[-1, -1] = 0
        return G
    if imagesize is None:
        return forward(n)
    r, c = imagesize
    return np.vstack([np.kron(np.eye(c), forward(r)), np.kron(forward(c), np.eye(r))])


def _magnitude(g, planar):
    if planar:
        h = g.size // 2
        return np.sqrt(g[:h] ** 2 + g[h:] ** 2)
    return np.abs(g)


def objective(A, b, x, penalty, lam, D=None, planar=False):
    r = A @ x - b
    if penalty == "l2":
        return float(r @ r + lam * (x @ x))
    if penalty == "l1":
        return float(r @ r + lam * np.abs(x).sum())
    return float(r @ r + lam * _magnitude(D @ x, planar).sum())


def fista(A, b, penalty, lam, nonnegative=False, x0=None, tol=1e-10, maxit=200000):
    n = A.shape[1]
    L = 2 * np.linalg.norm(A, 2) ** 2 + (2 * lam if penalty == "l2" else 0)
    x = np.zeros(n) if x0 is None else x0.copy()
    y, t = x.copy(), 1.0
    AtA, Atb = A.T @ A, A.T @ b
    for it in range(maxit):
        g = 2 * (AtA @ y - Atb)
        v = y - g / L
        if penalty == "l2":
            xn = v / (1 + 2 * lam / L)
        else:
            xn = np.sign(v) * np.maximum(np.abs(v) - lam / L, 0)
        if nonnegative:
            xn = np.maximum(xn, 0)
        tn = (1 + np.sqrt(1 + 4 * t * t)) / 2
        y = xn + ((t - 1) / tn) * (xn - x)
        change = np.linalg.norm(xn - x) / max(np.linalg.norm(xn), 1e-300)
        x, t = xn, tn
        if change < tol and it > 10:
            break
    return x


def chambolle_pock(A, b, lam, D, planar, nonnegative=False, x0=None, tol=1e-9, maxit=200000):
    m, n = A.shape
    K = np.vstack([A, D])
    normK = np.linalg.norm(K, 2)
    sigma = tau = 0.99 / normK
    x = np.zeros(n) if x0 is None else x0.copy()
    xbar = x.copy()
    p = np.zeros(m)
    q = np.zeros(D.shape[0])
    for it in range(maxit):
        p = (p + sigma * (A @ xbar) - sigma * b) / (1 + sigma / 2)
        q = q + sigma * (D @ xbar)
        scale = np.maximum(1, _magnitude(q, planar) / lam)
        q = q / (np.concatenate([scale, scale]) if planar else scale)
        xn = x - tau * (A.T @ p + D.T @ q)
        if nonnegative:
            xn = np.maximum(xn, 0)
        xbar = 2 * xn - x
        change = np.linalg.norm(xn - x) / max(np.linalg.norm(xn), 1e-300)
        x = xn
        if change < tol and it > 10:
            break
    return x


def reference(A, b, penalty, lam, nonnegative=False, imagesize=None, x0=None, tol=1e-10):
    """The minimiser at lambda by the method above for the penalty."""
    A = np.asarray(A, dtype=float)
    if penalty == "tv":
        D = gradient_matrix(A.shape[1], imagesize)
        return chambolle_pock(A, b, lam, D, imagesize is not None, nonnegative, x0, tol)
    return fista(A, b, penalty, lam, nonnegative, x0, tol)
