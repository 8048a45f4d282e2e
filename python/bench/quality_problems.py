# SPDX-License-Identifier: BSD-3-Clause
"""The quality benchmark's problems, each written from its formula, and their oracles.

    cases = quality_problems.cases()            # every case, each a Case
    data = quality_problems.instance(case, 0.01, seed)
    data.b, data.noise, data.oracle, data.dp, data.gcv     # (mu, error) pairs
    data.general(2)                             # the same three with L = second differences
    S = case.spectrum()                         # Tikhonov on the whole A at any mu:
    S.error(data.b, mu), S.residual2(data.b, mu), S.gcv(data.b, mu), S.s

This file holds the problems' formulas once; bench_quality.py runs the
rules on them and saves them, and the toolbox's bandqr_benchQuality reads
what it saves.

A case is a discrete ill-posed problem A x = b_exact with its true
solution: A is a dense array, a scipy sparse matrix or a LinearOperator
(matvec and rmatvec), with a spectral form that gives Tikhonov on the
whole A at any mu without a solve:

    x_mu = argmin ||A x - b||^2 + mu^2 ||x||^2 = V diag(s/(s^2 + mu^2)) U^T b

from the SVD of A (dense, n up to a few thousand), the 2-D FFT (periodic
blurs: A = F^* diag(lambda) F, s = |lambda|), or the Kronecker product of
two SVDs (separable blurs with zero boundary: A = A2 (x) A1 in column
order, A vec(X) = vec(A1 X A2^T)).  In every form the problem reduces to
coordinates c = W^T b (W the left singular vectors, complex for the FFT)
and z = V^T x_true, so that

    ||x_mu - x_true||^2 = sum |s c/(s^2 + mu^2) - z|^2 + (||x_true||^2 - sum |z|^2)
    ||A x_mu - b||^2    = sum (mu^2/(s^2 + mu^2))^2 |c|^2 + (||b||^2 - sum |c|^2)

(the last term 0 where W is square: the subtraction would only add its
rounding to small residuals)

at O(min(m, n)) a point.  The oracle is the least relative error over mu
(a log grid of 400 points over [f/10, 10 s_max], f the least singular
value above eps*s_max*max(m, n), the numerical rank, below which singular
values are the decomposition's rounding; refined by Brent's method in log
mu between the best point's neighbours; in general form mu = Inf, x = x_N,
is a candidate too); the discrepancy principle's mu solves ||A x_mu - b|| =
tau*delta (tau = 1, delta the true noise norm; by Brent's method in log
mu, rho being increasing in mu; where even mu -> 0 leaves a residual above
tau*delta, mu = 0 and 'attained' False; where even mu -> Inf fits the
data, mu = Inf), and GCV's mu minimises ||A x_mu - b||^2/(m - sum s^2/(s^2 + mu^2))^2
on the same grid, refined likewise.

General form (case.orders: the smooth 1-D cases of n <= 1000, for each
order whose null space x_true is not within 1 % of): for L the (n-1)-by-n
or (n-2)-by-n difference matrix, min ||A x - b||^2 + mu^2 ||L x||^2 by the
standard-form transformation: W an orthonormal basis of null(L), x_N = W
(A W)^+ b, L_A^+ = (I - W (A W)^+ A) L^+, Abar = A L_A^+ = U S V^T;
then x_mu = x_N + L_A^+ V diag(s/(s^2 + mu^2)) U^T b, and the GCV
denominator is m - (n - p) - sum s^2/(s^2 + mu^2).

Noise: b = b_exact + e, e = level*||b_exact||*w/||w||, w standard normal
from numpy.random.default_rng(seed), drawn for the m entries at once.

The problems (t, s in [0, 1] unless said; midpoint quadrature, n cells of
width h = 1/n, t_j = (j - 1/2) h, weights h; collocation at the midpoints
of m cells, or at the cells' right ends s_i = i/m where the kernel is
singular on s = t, so that s - t >= h/2):

  gauss       K = exp(-(s - t)^2/(2 c^2))/(sqrt(2 pi) c), c = 0.01, 0.03, 0.08
  exp         K = exp(-|s - t|/c)/(2 c), c = 0.05, 0.2
  abel        K = 1/sqrt(s - t) for s > t, 0 else (Abel's equation)
  weaksing    K = |s - t|^(-alpha), alpha = 0.5, 0.25 (singular values
              decaying like j^(alpha - 1): mildly ill-posed)
  cauchy      K = c/(pi ((s - t)^2 + c^2)), c = 0.02, 0.1 (Poisson kernel)
  stieltjes   K = 1/(s + t) (severely ill-posed)
  green2      K = s (t - 1) for s < t, t (s - 1) else (the Green's function
              of d^2/ds^2 with zero ends)
  laplace     K = exp(-s t), s, t in [0, 5] (the Laplace transform,
              truncated)
  solutions   smooth: exp(-((t - 0.3)/0.1)^2) + 0.6 exp(-((t - 0.7)/0.12)^2)
              smooth2: sin(pi t) + 0.5 sin(3 pi t) (vanishing at both ends)
              smooth3: t exp(-2 t) scaled to max 1 (for the Laplace transform)
              pwc: 0 on [0, 0.15), 1 on [0.15, 0.4), 0.4 on [0.4, 0.6),
                   1.2 on [0.6, 0.8), 0 after
              spiky: five spikes (0.6 to 1) each three cells wide, on 0

  2-D blurs of side-by-side images (pixels in column order), PSF p(k, l)
  on pixel offsets, normalised to sum 1:
    gaussian  exp(-(k^2 + l^2)/(2 sigma^2)), |k|, |l| <= ceil(4 sigma)
    motion    a line of L pixels along angle theta (the pixels the segment
              passes within half a pixel of, equal weights)
    disc      1 on k^2 + l^2 <= r^2 (out of focus)
  boundaries: 'zero' (the image is zero outside; separable PSFs as a
  Kronecker LinearOperator, others as a sparse matrix, side <= 32) and
  'periodic' (2-D FFTs, a LinearOperator).
  images: blocks (rectangles and a disc), smooth (three Gaussian bumps),
  stars (a dozen bright pixels and a 2-by-2 square), ellipses (five
  overlapping ellipses of several densities).

  tomography  parallel-beam, side-by-side pixels of side 1 centred on the
  origin; for each angle theta and detector offset d (detectors spaced 1,
  spanning the diagonal) the line x cos(theta) + y sin(theta) = d, and
  A(ray, pixel) the exact length of the line inside the pixel (its
  crossings with the grid lines, sorted); a row per angle and detector,
  detectors first; the ellipses image.

bandqr_problem's ten problems come from the toolbox itself: Octave makes
them once (bandqr_problem, the handle of 'blur' applied to the identity)
and this file reads them from a .mat file (export_toolbox_problems).
"""
import math
import os
import subprocess
import tempfile

import numpy as np
import scipy.io
import scipy.sparse as sp
from scipy.optimize import brentq, minimize_scalar
from scipy.sparse.linalg import LinearOperator

__all__ = ["Case", "Instance", "Spectrum", "cases", "variants", "instance", "spectrum", "general_spectrum",
           "difference_matrix", "export_toolbox_problems"]

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
NOISE_LEVELS = (1e-3, 1e-2, 5e-2)
SEEDS = (1, 2)
GRID_POINTS = 400


class Case:
    """One problem: name, kind ('1d', 'blur', 'tomography', 'toolbox'), A,
    x_true, b_exact, smooth (general form applies), and what makes its
    spectral form (make_spectrum) and, for a blur, the PSF and boundary
    (so another host can rebuild the operator)."""

    def __init__(self, name, kind, A, x_true, make_spectrum, smooth=False, meta=None):
        self.name = name
        self.kind = kind
        self.A = A
        self.x_true = np.asarray(x_true, dtype=np.float64)
        self.b_exact = np.asarray(A @ self.x_true, dtype=np.float64).ravel()
        self.shape = A.shape
        self.smooth = smooth
        self.meta = dict(meta or {})
        self._make_spectrum = make_spectrum
        self._spectrum = None
        self._general = {}
        # the orders of difference whose null space (polynomials of lower
        # degree) x_true is not close to: the general-form cases
        self.orders = tuple(o for o in (1, 2) if smooth and _off_polynomials(self.x_true, o) > 1e-2)

    def __repr__(self):
        return f"<Case {self.name} {self.kind} {self.shape[0]}x{self.shape[1]}>"

    def spectrum(self):
        if self._spectrum is None:
            self._spectrum = self._make_spectrum(self)
        return self._spectrum

    def general_spectrum(self, order):
        if order not in self._general:
            self._general[order] = general_spectrum(self, order)
        return self._general[order]

    def dense(self):
        """A as a dense array (for saving, and SVDs)."""
        A = self.A
        if isinstance(A, np.ndarray):
            return A
        if sp.issparse(A):
            return A.toarray()
        return np.column_stack([A.matvec(e) for e in np.eye(A.shape[1])])


def _off_polynomials(x, order):
    """||x - p||/||x||, p the least-squares polynomial of degree order - 1."""
    t = np.linspace(-1, 1, x.size)
    V = np.vander(t, order, increasing=True)
    r = x - V @ np.linalg.lstsq(V, x, rcond=None)[0]
    return float(np.linalg.norm(r) / np.linalg.norm(x))


class Spectrum:
    """Tikhonov on the whole A in coordinates: s (singular values, >= 0),
    to_coefficients(b) -> c (W^T b), z = V^T x_true, of equal length; the
    nullity n - p of a general form (0 in standard form) and, for the
    general form, a map from (b, g) to x_mu that replaces the diagonal
    error formula."""

    def __init__(self, s, to_coefficients, z, x_true, m, nullity=0, solution=None, project=None):
        self.s = np.asarray(s, dtype=np.float64)
        self.to_coefficients = to_coefficients
        self.z = z
        self.x_true = x_true
        self.xnorm2 = float(x_true @ x_true)
        self.rest = max(self.xnorm2 - float(np.sum(np.abs(z) ** 2)), 0.0)
        self.m = m
        self.nullity = nullity
        self.solution = solution     # general form: (b, g) -> x_mu
        self.project = project       # general form: b -> its projection on range(A W)
        # singular values below eps*s_max*max(m, n) are the rounding of the
        # decomposition, not data (numerical rank): the grid stops there
        top = float(self.s.max())
        floor = max(float(self.s[self.s > 0].min()), np.finfo(float).eps * top * max(m, self.s.size))
        self.grid = np.logspace(math.log10(floor / 10), math.log10(top * 10), GRID_POINTS)

    def filtered(self, c, mu):
        s = self.s
        if math.isinf(mu):
            return 0 * c
        return s * c / (s * s + mu * mu)

    def error(self, b, mu, c=None):
        """||x_mu - x_true||/||x_true|| of Tikhonov on the whole A."""
        c = self.to_coefficients(b) if c is None else c
        g = self.filtered(c, mu)
        if self.solution is not None:
            x = self.solution(b, g)
            return float(np.linalg.norm(x - self.x_true) / math.sqrt(self.xnorm2))
        return math.sqrt(float(np.sum(np.abs(g - self.z) ** 2)) + self.rest) / math.sqrt(self.xnorm2)

    def solve(self, b, mu):
        """x_mu itself where the form gives it (general form), else None."""
        if self.solution is None:
            return None
        return self.solution(b, self.filtered(self.to_coefficients(b), mu))

    def residual2(self, b, mu, c=None):
        c = self.to_coefficients(b) if c is None else c
        if self.solution is not None:
            outside = self._outside(b, c)
        elif self.s.size == self.m:
            outside = 0.0        # W is square: b has no part outside its range
        else:
            outside = max(float(b @ b) - float(np.sum(np.abs(c) ** 2)), 0.0)
        s2 = self.s * self.s
        return float(np.sum((mu * mu / (s2 + mu * mu)) ** 2 * np.abs(c) ** 2)) + outside

    def _outside(self, b, c):
        r = b - self.project(b)
        return max(float(r @ r) - float(np.sum(np.abs(c) ** 2)), 0.0)

    def gcv(self, b, mu, c=None):
        c = self.to_coefficients(b) if c is None else c
        s2 = self.s * self.s
        t = float(np.sum(s2 / (s2 + mu * mu)))
        return self.residual2(b, mu, c) / (self.m - self.nullity - t) ** 2

    def _minimise(self, f):
        values = np.array([f(mu) for mu in self.grid])
        i = int(np.argmin(values))
        lo, hi = self.grid[max(i - 1, 0)], self.grid[min(i + 1, len(self.grid) - 1)]
        r = minimize_scalar(lambda u: f(math.exp(u)), bounds=(math.log(lo), math.log(hi)), method="bounded",
                            options={"xatol": 1e-10})
        mu = math.exp(r.x)
        if f(mu) > values[i]:
            mu = float(self.grid[i])
        return mu, f(mu)

    def oracle(self, b):
        """(mu, error): the least error over mu (in general form mu = Inf,
        x = x_N, is a candidate too)."""
        c = self.to_coefficients(b)
        mu, err = self._minimise(lambda mu: self.error(b, mu, c))
        if self.solution is not None and self.error(b, math.inf, c) < err:
            return math.inf, self.error(b, math.inf, c)
        return mu, err

    def discrepancy(self, b, delta, tau=1.0):
        """(mu, error, attained): rho(mu) = tau*delta."""
        c = self.to_coefficients(b)
        target = (tau * delta) ** 2
        f = lambda u: self.residual2(b, math.exp(u), c) - target
        lo, hi = math.log(self.grid[0]) - 20, math.log(self.grid[-1]) + 5
        if f(lo) >= 0:
            return 0.0, self.error(b, 0.0 if self.s.min() > 0 else self.grid[0] * 1e-9, c), False
        if f(hi) <= 0:
            # even x_N (general form) or 0 fits the data: the limit mu -> Inf
            return math.inf, self.error(b, math.inf, c), False
        mu = math.exp(brentq(f, lo, hi, xtol=1e-12, rtol=1e-12))
        return mu, self.error(b, mu, c), True

    def gcv_choice(self, b):
        """(mu, error): GCV's minimiser on the grid, refined."""
        c = self.to_coefficients(b)
        mu, _ = self._minimise(lambda mu: self.gcv(b, mu, c))
        return mu, self.error(b, mu, c)


class Instance:
    """A case at a noise level and seed: b, the noise norm, and the whole-A
    Tikhonov figures (each a (mu, error) pair; dp adds 'attained')."""

    def __init__(self, case, level, seed):
        self.case, self.level, self.seed = case, level, seed
        self.b, self.noise = noisy(case.b_exact, level, seed)
        sp_ = case.spectrum()
        self.oracle = sp_.oracle(self.b)
        self.dp = sp_.discrepancy(self.b, self.noise)
        self.gcv = sp_.gcv_choice(self.b)
        self._general = {}

    def general(self, order):
        """(oracle, dp, gcv) of the general form with the order-th difference."""
        if order not in self._general:
            g = self.case.general_spectrum(order)
            self._general[order] = (g.oracle(self.b), g.discrepancy(self.b, self.noise), g.gcv_choice(self.b))
        return self._general[order]


def noisy(b_exact, level, seed):
    w = np.random.default_rng(seed).standard_normal(b_exact.shape[0])
    e = level * np.linalg.norm(b_exact) * w / np.linalg.norm(w)
    return b_exact + e, float(np.linalg.norm(e))


def instance(case, level, seed):
    return Instance(case, level, seed)


def spectrum(case):
    return case.spectrum()


# ---------------------------------------------------------------- spectral forms

def svd_spectrum(case):
    A = case.dense()
    U, s, Vt = np.linalg.svd(A, full_matrices=False)
    x = case.x_true
    return Spectrum(s, lambda b: U.T @ b, Vt @ x, x, A.shape[0])


def fft_spectrum(case):
    side = case.meta["side"]
    lam = case.meta["eigenvalues"]
    x = case.x_true.reshape((side, side), order="F")
    mag = np.abs(lam)
    # the unitary W^T: phase*F, with phase 1 where lambda = 0 (s = 0 there)
    phase = np.where(mag > 0, np.conj(lam) / np.where(mag > 0, mag, 1), 1)

    def coefficients(b):
        return (phase * np.fft.fft2(b.reshape((side, side), order="F"), norm="ortho")).ravel()

    return Spectrum(mag.ravel(), coefficients, np.fft.fft2(x, norm="ortho").ravel(), case.x_true, side * side)


def kronecker_spectrum(case):
    side = case.meta["side"]
    U1, s1, V1t = np.linalg.svd(case.meta["K1"])
    U2, s2, V2t = np.linalg.svd(case.meta["K2"])
    X = case.x_true.reshape((side, side), order="F")

    def coefficients(b):
        return (U1.T @ b.reshape((side, side), order="F") @ U2).ravel(order="F")

    s = np.outer(s1, s2).ravel(order="F")
    return Spectrum(s, coefficients, (V1t @ X @ V2t.T).ravel(order="F"), case.x_true, side * side)


def difference_matrix(n, order):
    """The (n - order)-by-n matrix of order-th differences (unscaled)."""
    D = np.eye(n)
    for _ in range(order):
        D = D[1:] - D[:-1]
    return D


def general_spectrum(case, order):
    """Tikhonov in general form with order-th differences on the whole A, by
    the standard-form transformation (see the file's comment)."""
    A = case.dense()
    m, n = A.shape
    L = difference_matrix(n, order)
    t = np.linspace(-1, 1, n)
    W, _ = np.linalg.qr(np.vander(t, order, increasing=True))
    AW = A @ W
    AWpinv = np.linalg.pinv(AW)
    Lpinv = np.linalg.pinv(L)
    LA = Lpinv - W @ (AWpinv @ (A @ Lpinv))
    Abar = A @ LA
    U, s, Vt = np.linalg.svd(Abar, full_matrices=False)
    # rank(Abar) <= min(m, n) - (n - p): the rest are rounding, of arbitrary direction
    rank = min(m, n) - order
    U, s, Vt = U[:, :rank], s[:rank], Vt[:rank]
    M = LA @ Vt.T
    Q, _ = np.linalg.qr(AW)
    x = case.x_true

    def solution(b, g):
        return W @ (AWpinv @ b) + M @ g

    # U^T (I - P) b, P the projector on range(A W): Abar's range is orthogonal
    # to it, and so must be the coordinates of its numerically null directions
    project = lambda b: Q @ (Q.T @ b)
    return Spectrum(s, lambda b: U.T @ (b - project(b)), np.zeros_like(s), x, m, nullity=order, solution=solution,
                    project=project)


# ---------------------------------------------------------------- 1-D problems

def _solution(kind, t):
    if kind == "smooth":
        return np.exp(-((t - 0.3) / 0.1) ** 2) + 0.6 * np.exp(-((t - 0.7) / 0.12) ** 2)
    if kind == "smooth2":
        return np.sin(np.pi * t) + 0.5 * np.sin(3 * np.pi * t)
    if kind == "smooth3":
        f = t * np.exp(-2 * t)
        return f / f.max()
    if kind == "pwc":
        return np.select([t < 0.15, t < 0.4, t < 0.6, t < 0.8], [0.0, 1.0, 0.4, 1.2], 0.0)
    if kind == "spiky":
        x = np.zeros_like(t)
        n = t.size
        for centre, height in ((0.12, 1.0), (0.3, 0.6), (0.47, 0.9), (0.66, 0.7), (0.85, 0.8)):
            j = int(centre * n)
            x[max(j - 1, 0):j + 2] = height
        return x
    raise ValueError(kind)


def _kernel(name, c):
    if name == "gauss":
        return lambda s, t: np.exp(-(s - t) ** 2 / (2 * c * c)) / (math.sqrt(2 * math.pi) * c)
    if name == "exp":
        return lambda s, t: np.exp(-np.abs(s - t) / c) / (2 * c)
    if name == "abel":
        return lambda s, t: np.where(s > t, 1 / np.sqrt(np.abs(s - t) + (s <= t)), 0.0)
    if name == "weaksing":
        return lambda s, t: np.abs(s - t) ** (-c)
    if name == "cauchy":
        return lambda s, t: c / (math.pi * ((s - t) ** 2 + c * c))
    if name == "stieltjes":
        return lambda s, t: 1 / (s + t)
    if name == "green2":
        return lambda s, t: np.where(s < t, s * (t - 1), t * (s - 1))
    if name == "laplace":
        return lambda s, t: np.exp(-s * t)
    raise ValueError(name)


def integral_case(kernel, c, solution, n, m=None, singular=False, interval=1.0, smooth=None):
    m = n if m is None else m
    h = interval / n
    t = (np.arange(n) + 0.5) * h
    s = (np.arange(1, m + 1) if singular else np.arange(m) + 0.5) * (interval / m)
    A = _kernel(kernel, c)(s[:, None], t[None, :]) * h
    x = _solution(solution, t / interval)
    label = kernel if c is None else f"{kernel}{c:g}"
    name = f"{label}-{solution}-{m}x{n}"
    if smooth is None:
        smooth = solution.startswith("smooth")
    return Case(name, "1d", A, x, svd_spectrum, smooth=smooth and n <= 1000,
                meta={"kernel": kernel, "parameter": np.nan if c is None else c})


def one_dimensional():
    return [
        integral_case("gauss", 0.01, "smooth", 400),
        integral_case("gauss", 0.01, "pwc", 400, m=600),
        integral_case("gauss", 0.03, "pwc", 400),
        integral_case("gauss", 0.03, "smooth2", 400, m=300),
        integral_case("gauss", 0.08, "smooth", 300),
        integral_case("gauss", 0.08, "pwc", 300, m=200),
        integral_case("exp", 0.05, "smooth", 400),
        integral_case("exp", 0.2, "pwc", 300, m=450),
        integral_case("abel", None, "smooth2", 400, singular=True),
        integral_case("abel", None, "spiky", 400, singular=True),
        integral_case("weaksing", 0.5, "smooth", 400, singular=True),
        integral_case("weaksing", 0.25, "pwc", 400, m=500, singular=True),
        integral_case("cauchy", 0.02, "spiky", 400),
        integral_case("cauchy", 0.1, "smooth2", 400, m=250),
        integral_case("stieltjes", None, "smooth", 200),
        integral_case("stieltjes", None, "pwc", 200, m=300),
        integral_case("green2", None, "smooth2", 500),
        integral_case("green2", None, "pwc", 500),
        integral_case("laplace", None, "smooth3", 200, interval=5.0),
        integral_case("laplace", None, "smooth", 200, m=150, interval=5.0),
    ]


# ---------------------------------------------------------------- images and PSFs

def image(kind, side):
    y, x = (np.mgrid[0:side, 0:side] + 0.5) / side
    if kind == "blocks":
        f = 1.0 * ((np.abs(x - 0.3) < 0.15) & (np.abs(y - 0.35) < 0.2))
        f += 0.6 * ((x - 0.68) ** 2 + (y - 0.62) ** 2 < 0.04)
        f += 0.3 * ((np.abs(x - 0.7) < 0.1) & (np.abs(y - 0.2) < 0.08))
    elif kind == "smooth":
        f = (np.exp(-((x - 0.3) ** 2 + (y - 0.4) ** 2) / 0.02) + 0.7 * np.exp(-((x - 0.7) ** 2 + (y - 0.65) ** 2) / 0.01)
             + 0.4 * np.exp(-((x - 0.55) ** 2 + (y - 0.2) ** 2) / 0.005))
    elif kind == "stars":
        f = np.zeros((side, side))
        rng = np.random.default_rng(7)
        for i, j in rng.integers(side // 8, side - side // 8, size=(12, 2)):
            f[i, j] = rng.uniform(0.5, 1.0)
        k = side // 2
        f[k:k + 2, k:k + 2] = 1.0
    elif kind == "ellipses":
        f = np.zeros((side, side))
        u, v = 2 * x - 1, 2 * y - 1
        for value, a, b_, cx, cy, angle in ((1.0, 0.7, 0.85, 0, 0, 0), (-0.6, 0.6, 0.75, 0, -0.02, 0),
                                            (0.3, 0.15, 0.3, 0.25, 0.1, 0.4), (0.25, 0.2, 0.12, -0.25, 0.2, -0.3),
                                            (0.4, 0.08, 0.08, 0.05, -0.4, 0)):
            cu, cv = math.cos(angle), math.sin(angle)
            p, q = (u - cx) * cu + (v - cy) * cv, -(u - cx) * cv + (v - cy) * cu
            f += value * ((p / a) ** 2 + (q / b_) ** 2 <= 1)
    else:
        raise ValueError(kind)
    return f


def gaussian_1d(sigma):
    r = int(math.ceil(4 * sigma))
    k = np.arange(-r, r + 1)
    g = np.exp(-k ** 2 / (2 * sigma ** 2))
    return g / g.sum()


def psf(kind, parameter):
    """The PSF as a (2r+1)-square array, centre at [r, r], rows the first
    pixel index."""
    if kind == "gaussian":
        g = gaussian_1d(parameter)
        return np.outer(g, g)
    if kind == "motion":
        length, angle = parameter
        r = length // 2
        k = np.arange(-r, r + 1)
        P = np.zeros((2 * r + 1, 2 * r + 1))
        d = (math.cos(math.radians(angle)), math.sin(math.radians(angle)))
        for i in k:
            for j in k:
                along = i * d[0] + j * d[1]
                across = abs(-i * d[1] + j * d[0])
                if abs(along) <= r + 0.5 and across <= 0.5:
                    P[i + r, j + r] = 1.0
        return P / P.sum()
    if kind == "disc":
        r = int(math.ceil(parameter))
        k = np.arange(-r, r + 1)
        P = (k[:, None] ** 2 + k[None, :] ** 2 <= parameter ** 2).astype(float)
        return P / P.sum()
    raise ValueError(kind)


def toeplitz_blur(g, side):
    """The side-by-side banded Toeplitz matrix of the 1-D PSF g (zero boundary)."""
    r = g.size // 2
    K = np.zeros((side, side))
    for k in range(-r, r + 1):
        K += np.diag(np.full(side - abs(k), g[k + r]), -k)
    return K


def sparse_blur(P, side):
    """Zero-boundary convolution with the PSF P as a sparse matrix on column-order pixels."""
    r = P.shape[0] // 2
    idx = np.arange(side * side).reshape((side, side), order="F")
    rows, cols, vals = [], [], []
    for a in range(-r, r + 1):
        for c in range(-r, r + 1):
            w = P[a + r, c + r]
            if w == 0:
                continue
            i0, i1 = max(0, a), min(side, side + a)
            j0, j1 = max(0, c), min(side, side + c)
            rows.append(idx[i0:i1, j0:j1].ravel())
            cols.append(idx[i0 - a:i1 - a, j0 - c:j1 - c].ravel())
            vals.append(np.full((i1 - i0) * (j1 - j0), w))
    return sp.csr_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))),
                         shape=(side * side, side * side))


def periodic_eigenvalues(P, side):
    r = P.shape[0] // 2
    E = np.zeros((side, side))
    for a in range(-r, r + 1):
        for c in range(-r, r + 1):
            E[a % side, c % side] += P[a + r, c + r]
    return np.fft.fft2(E)


def fft_operator(lam, side):
    shape = (side, side)

    def mv(v):
        return np.real(np.fft.ifft2(lam * np.fft.fft2(np.asarray(v).reshape(shape, order="F")))).ravel(order="F")

    def rmv(u):
        return np.real(np.fft.ifft2(np.conj(lam) * np.fft.fft2(np.asarray(u).reshape(shape, order="F")))).ravel(order="F")

    return LinearOperator((side * side, side * side), matvec=mv, rmatvec=rmv, dtype=np.float64)


def kronecker_operator(K1, K2, side):
    shape = (side, side)
    return LinearOperator(
        (side * side, side * side), dtype=np.float64,
        matvec=lambda v: (K1 @ np.asarray(v).reshape(shape, order="F") @ K2.T).ravel(order="F"),
        rmatvec=lambda u: (K1.T @ np.asarray(u).reshape(shape, order="F") @ K2).ravel(order="F"))


def blur_case(kind, parameter, boundary, side, picture):
    P = psf(kind, parameter)
    x = image(picture, side).ravel(order="F")
    label = f"{kind}{parameter[0]}-{parameter[1]}" if kind == "motion" else f"{kind}{parameter:g}"
    name = f"{label}-{boundary}-{picture}-{side}"
    meta = {"psf": P, "boundary": boundary, "side": side}
    if boundary == "periodic":
        lam = periodic_eigenvalues(P, side)
        meta["eigenvalues"] = lam
        return Case(name, "blur", fft_operator(lam, side), x, fft_spectrum, meta=meta)
    if kind == "gaussian":
        g = gaussian_1d(parameter)
        K = toeplitz_blur(g, side)
        meta.update(K1=K, K2=K)
        return Case(name, "blur", kronecker_operator(K, K, side), x, kronecker_spectrum, meta=meta)
    if kind == "motion" and parameter[1] in (0, 90):
        # a line along one axis: the identity on the other
        g = np.full(2 * (parameter[0] // 2) + 1, 1.0 / (2 * (parameter[0] // 2) + 1))
        K, I = toeplitz_blur(g, side), np.eye(side)
        K1, K2 = (K, I) if parameter[1] == 0 else (I, K)
        meta.update(K1=K1, K2=K2)
        return Case(name, "blur", kronecker_operator(K1, K2, side), x, kronecker_spectrum, meta=meta)
    return Case(name, "blur", sparse_blur(P, side), x, svd_spectrum, meta=meta)


def blurs():
    return [
        blur_case("gaussian", 1.5, "zero", 64, "blocks"),
        blur_case("gaussian", 3.0, "zero", 128, "smooth"),
        blur_case("gaussian", 2.0, "periodic", 64, "ellipses"),
        blur_case("gaussian", 1.0, "periodic", 128, "stars"),
        blur_case("gaussian", 2.5, "zero", 32, "stars"),
        blur_case("motion", (9, 0), "periodic", 64, "blocks"),
        blur_case("motion", (15, 30), "periodic", 128, "ellipses"),
        blur_case("motion", (7, 0), "zero", 64, "smooth"),
        blur_case("motion", (7, 45), "zero", 32, "blocks"),
        blur_case("disc", 3.0, "periodic", 64, "smooth"),
        blur_case("disc", 5.0, "periodic", 128, "blocks"),
        blur_case("disc", 2.0, "zero", 32, "ellipses"),
    ]


# ---------------------------------------------------------------- tomography

def ray_matrix(side, angles_deg, detectors=None):
    """Exact intersection lengths of parallel lines with the pixels of a
    side-by-side grid of unit pixels centred on the origin; pixel (i, j)
    (i the row, from y = side/2 down; j the column, from x = -side/2) is
    unknown i + j*side (column order)."""
    half = side / 2
    if detectors is None:
        detectors = int(math.ceil(math.sqrt(2) * side))
    offsets = (np.arange(detectors) - (detectors - 1) / 2) * (math.sqrt(2) * side / detectors)
    grid = np.arange(side + 1) - half
    rows, cols, vals = [], [], []
    ray = 0
    for angle in angles_deg:
        th = math.radians(angle)
        c, s = math.cos(th), math.sin(th)
        for d in offsets:
            # the line: p(u) = d*(c, s) + u*(-s, c)
            px, py, dx, dy = d * c, d * s, -s, c
            us = []
            if abs(dx) > 1e-12:
                us.append((grid - px) / dx)
            if abs(dy) > 1e-12:
                us.append((grid - py) / dy)
            u = np.unique(np.concatenate(us))
            xm = px + dx * 0.5 * (u[1:] + u[:-1])
            ym = py + dy * 0.5 * (u[1:] + u[:-1])
            length = np.diff(u)
            inside = (np.abs(xm) < half) & (np.abs(ym) < half) & (length > 1e-12)
            j = np.floor(xm[inside] + half).astype(int)
            i = np.floor(half - ym[inside]).astype(int)
            rows.append(np.full(i.size, ray))
            cols.append(i + j * side)
            vals.append(length[inside])
            ray += 1
    A = sp.csr_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))),
                      shape=(ray, side * side))
    return A


def tomography_case(side, angles, label):
    A = ray_matrix(side, angles)
    x = image("ellipses", side).ravel(order="F")
    return Case(f"tomo-{label}-{side}", "tomography", A, x, svd_spectrum,
                meta={"side": side, "angles": np.asarray(angles, dtype=float)})


def tomographies():
    return [
        tomography_case(32, np.arange(0, 180, 6.0), "30angles"),
        tomography_case(32, np.arange(0, 180, 15.0), "12angles"),
        tomography_case(24, np.arange(0, 180, 2.0), "90angles"),
        tomography_case(32, np.arange(0, 90, 3.0), "limited"),
    ]


# ---------------------------------------------------------------- the toolbox's problems

TOOLBOX_PROBLEMS = (("shaw", 200, True), ("deriv2", 300, True), ("heat", 200, False), ("phillips", 200, True),
                    ("baart", 200, True), ("foxgood", 200, True), ("gravity", 300, True), ("i_laplace", 100, True),
                    ("blur", 32, False), ("tomography", 24, False))


def export_toolbox_problems(path, octave="octave"):
    """Let Octave write bandqr_problem's ten problems to the .mat file path."""
    lines = [f"addpath('{os.path.join(ROOT, 'toolbox')}');", "S = struct();"]
    for name, n, _ in TOOLBOX_PROBLEMS:
        lines.append(f"P = bandqr_problem('{name}', {n});")
        if name == "blur":
            lines.append("N = numel(P.x_true); M = zeros(N); I = eye(N); "
                         "for j = 1:N, M(:, j) = P.A(I(:, j), 'notransp'); end; P.A = M;")
        lines.append(f"S.{name}_A = full(P.A); S.{name}_x = P.x_true(:);")
    lines.append(f"save('-v7', '{path}', '-struct', 'S');")
    subprocess.run([octave, "--no-gui", "--norc", "--quiet", "--eval", " ".join(lines)], check=True,
                   capture_output=True, text=True)


def toolbox_problems(cache=None):
    """bandqr_problem's ten as Cases (from cache, a .mat file that
    export_toolbox_problems writes when it is missing); [] without Octave."""
    cache = cache or os.environ.get("BANDQR_QUALITY_CACHE") or os.path.join(ROOT, "build", "quality",
                                                                              "bandqr_problem.mat")
    if not os.path.exists(cache):
        os.makedirs(os.path.dirname(cache), exist_ok=True)
        try:
            with tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "p.mat")
                export_toolbox_problems(out)
                os.replace(out, cache)
        except (OSError, subprocess.CalledProcessError):
            return []
    S = scipy.io.loadmat(cache)
    out = []
    for name, n, smooth in TOOLBOX_PROBLEMS:
        A = np.ascontiguousarray(S[f"{name}_A"], dtype=np.float64)
        x = S[f"{name}_x"].ravel().astype(np.float64)
        if name == "tomography":
            A = sp.csr_matrix(A)
        out.append(Case(f"problem-{name}-{n}", "toolbox", A, x, svd_spectrum, smooth=smooth,
                        meta={"problem": name, "n": n}))
    return out


def variants(seed):
    """36 cases of the same kinds and sizes as the fixed ones, their
    parameters drawn from numpy.random.default_rng(seed): 20 integral
    equations (kernel, its width, solution, n in 200..500, m/n 0.75, 1 or
    1.5), 12 blurs (PSF and its size, boundary, image, side; sparse ones of
    side 32) and 4 tomographies (side, number and span of the angles).  For
    judging a rule on problems it was not tuned on."""
    rng = np.random.default_rng(seed)
    pick = lambda seq: seq[int(rng.integers(len(seq)))]
    three = lambda lo, hi: float(f"{math.exp(rng.uniform(math.log(lo), math.log(hi))):.3g}")
    widths = {"gauss": (0.008, 0.1), "exp": (0.03, 0.3), "weaksing": (0.2, 0.6), "cauchy": (0.01, 0.15)}
    out = []
    for _ in range(20):
        kernel = pick(("gauss", "gauss", "exp", "abel", "weaksing", "cauchy", "stieltjes", "green2", "laplace"))
        c = three(*widths[kernel]) if kernel in widths else None
        n = pick((200, 300, 400, 500))
        m = int(n * pick((0.75, 1.0, 1.0, 1.5)))
        solution = pick(("smooth3", "smooth")) if kernel == "laplace" else pick(("smooth", "smooth2", "pwc", "spiky"))
        out.append(integral_case(kernel, c, solution, n, m=m, singular=kernel in ("abel", "weaksing"),
                                 interval=5.0 if kernel == "laplace" else 1.0))
    for _ in range(12):
        kind = pick(("gaussian", "motion", "disc"))
        if kind == "gaussian":
            parameter = round(rng.uniform(0.8, 3.5), 1)
        elif kind == "motion":
            parameter = (int(pick((5, 7, 9, 11, 13, 15))), int(pick((0, 90, 30, 45, 60, 120))))
        else:
            parameter = round(rng.uniform(1.5, 5.0), 1)
        boundary = pick(("zero", "periodic"))
        separable = kind == "gaussian" or (kind == "motion" and parameter[1] in (0, 90))
        side = pick((32, 64, 128)) if boundary == "periodic" or separable else 32
        out.append(blur_case(kind, parameter, boundary, side, pick(("blocks", "smooth", "stars", "ellipses"))))
    for _ in range(4):
        side = pick((24, 32))
        span = pick((180.0, 180.0, 120.0, 90.0))
        count = int(rng.integers(10, 91))
        angles = np.arange(count) * (span / count)
        out.append(tomography_case(side, angles, f"{count}over{span:g}"))
    seen = {}
    for case in out:                      # names unique: a repeated draw gets a suffix
        seen[case.name] = seen.get(case.name, 0) + 1
        if seen[case.name] > 1:
            case.name += f"-{seen[case.name]}"
    return out


def cases(toolbox=True, variant=None):
    """Every case: the 1-D integral equations, the blurs, the tomographies
    and (with toolbox, where Octave can make them) bandqr_problem's ten; with
    variant (a seed), variants(variant) in place of the fixed 36."""
    out = variants(variant) if variant is not None else one_dimensional() + blurs() + tomographies()
    if toolbox:
        out += toolbox_problems()
    return out
