# SPDX-License-Identifier: BSD-3-Clause
"""The rules that choose mu, from a dense SVD: the references of the tests
of regparam and hybrid, written from the rules' definitions alone.

For min ||B y - b||^2 + mu^2 ||y||^2 with B = U diag(s) W' (thin SVD),
beta = U' b and outside = ||b||^2 - ||beta||^2 (the part of b no y fits),
the filter factors f_i = s_i^2/(s_i^2 + mu^2) give

    rho^2 = sum ((1 - f_i) beta_i)^2 + outside,   eta^2 = sum (f_i beta_i/s_i)^2,
    t = sum f_i,   G = rho^2/(m - w t)^2,

and y = W (f beta/s), so that the error of y against c = W'... is a sum too.
Each minimiser searches a fine log grid, then refines the best point between
its neighbours with SciPy's bounded scalar minimiser in log mu.
"""
import numpy as np
from scipy.optimize import brentq, minimize_scalar


def ill_posed(m, n, decades=6, noise=1e-3, seed=11):
    """A = U diag(s) V' with s from 1 to 10^-decades, x_exact meeting the
    discrete Picard condition, b = A x_exact + e, ||e|| = noise*||A x_exact||."""
    generator = np.random.default_rng(seed)
    U, _ = np.linalg.qr(generator.standard_normal((m, m)))
    V, _ = np.linalg.qr(generator.standard_normal((n, n)))
    s = 10.0 ** np.linspace(0, -decades, n)
    A = (U[:, :n] * s) @ V.T
    x = V @ (np.sqrt(s) * (1 + 0.5 * np.cos(np.arange(1, n + 1))))
    e = generator.standard_normal(m)
    e *= noise * np.linalg.norm(A @ x) / np.linalg.norm(e)
    return A, A @ x + e, e, x


class Spectrum:
    """The SVD of B (or of A) and b, and the rules' functions of mu on it."""

    def __init__(self, B, b):
        U, self.s, Wt = np.linalg.svd(B, full_matrices=False)
        self.W = Wt.T
        self.beta = U.T @ b
        # b outside the range of B: none for a square B.
        self.outside = float(np.sum((b - U @ self.beta) ** 2)) if B.shape[0] > B.shape[1] else 0.0
        self.rows = B.shape[0]

    def _f(self, mu):
        mu = np.atleast_1d(np.asarray(mu, dtype=float))[:, None]
        return self.s ** 2 / (self.s ** 2 + mu ** 2)

    def _g(self, mu):
        """1 - f, without the cancellation."""
        mu = np.atleast_1d(np.asarray(mu, dtype=float))[:, None]
        return mu ** 2 / (self.s ** 2 + mu ** 2)

    def rho2(self, mu):
        return np.sum((self._g(mu) * self.beta) ** 2, axis=1) + self.outside

    def eta2(self, mu):
        return np.sum((self._f(mu) * self.beta / self.s) ** 2, axis=1)

    def trace(self, mu):
        return np.sum(self._f(mu), axis=1)

    def gcv(self, mu, m, weight=1.0):
        """rho^2/(m - w t)^2, m - w t formed as (m - w rows) + w (rows - t),
        rows - t = rows - n + sum (1 - f_i) without the cancellation."""
        residual = self.rows - self.s.size + np.sum(self._g(mu), axis=1)
        return self.rho2(mu) / ((m - weight * self.rows) + weight * residual) ** 2

    def y(self, mu):
        return self.W @ (self._f(mu) * self.beta / self.s).T

    def error2(self, mu, c, outside=0.0):
        """||y(mu) - c||^2 + outside, c in y's coordinates."""
        coefficients = self.W.T @ c
        return np.sum((self._f(mu) * self.beta / self.s - coefficients) ** 2, axis=1) + outside

    def curvature(self, mu):
        """The signed curvature of (log rho, log eta) as a function of log mu,
        from the sums' derivatives in s = mu^2 (positive where the curve bends
        towards the origin)."""
        q = np.atleast_1d(np.asarray(mu, dtype=float))[:, None] ** 2
        s2, b2 = self.s ** 2, self.beta ** 2
        d = s2 + q
        R = np.sum(b2 * q ** 2 / d ** 2, axis=1) + self.outside
        R1 = np.sum(b2 * 2 * q * s2 / d ** 3, axis=1)
        R2 = np.sum(b2 * 2 * s2 * (s2 - 2 * q) / d ** 4, axis=1)
        E = np.sum(b2 * s2 / d ** 2, axis=1)
        E1 = np.sum(-2 * b2 * s2 / d ** 3, axis=1)
        E2 = np.sum(6 * b2 * s2 / d ** 4, axis=1)
        q = q[:, 0]
        # x = log rho = log(R)/2 in t = log mu, q = e^(2t): dx/dt = q R'/R,
        # d2x/dt2 = 2q (R'/R + q R''/R - q (R'/R)^2); y likewise with E.
        x1, y1 = q * R1 / R, q * E1 / E
        x2 = 2 * q * (R1 / R + q * R2 / R - q * (R1 / R) ** 2)
        y2 = 2 * q * (E1 / E + q * E2 / E - q * (E1 / E) ** 2)
        return (x1 * y2 - y1 * x2) / (x1 ** 2 + y1 ** 2) ** 1.5, np.hypot(x1, y1)

    def omega(self, m):
        """The adaptive weight: G_omega stationary at mu = sigma_min."""
        mu = self.s.min()
        d = self.s ** 2 + mu ** 2
        S = np.sum(self.beta ** 2 * self.s ** 2 / d ** 3)
        Q = np.sum(self.s ** 2 / d ** 2)
        return m * mu ** 2 * S / (mu ** 2 * self.trace(mu)[0] * S + Q * self.rho2(mu)[0])


def minimise(function, low, high, points=2000, candidates=None):
    """The minimiser of function (of mu, vectorised) on [low, high]: the best
    of a fine log grid (or of the candidates' indices into it), refined."""
    t = np.linspace(np.log(low), np.log(high), points)
    values = function(np.exp(t))
    index = int(np.nanargmin(values)) if candidates is None else \
        int(candidates[np.nanargmin(values[candidates])])
    left, right = t[max(index - 1, 0)], t[min(index + 1, points - 1)]
    found = minimize_scalar(lambda u: function(np.exp(u))[0], bounds=(left, right), method="bounded",
                            options={"xatol": 1e-13})
    return float(np.exp(found.x)) if found.fun <= values[index] else float(np.exp(t[index]))


def choose(rule, spectrum, low, high, m=None, weight=1.0, target=None, c=None, outside=0.0):
    """The mu of a rule on [low, high] (the grid's range)."""
    m = spectrum.rows if m is None else m
    if rule in ("gcv", "wgcv", "modgcv"):
        return minimise(lambda mu: spectrum.gcv(mu, m, weight), low, high)
    if rule == "optimal":
        return minimise(lambda mu: spectrum.error2(mu, c, outside), low, high)
    if rule == "discrepancy":
        return float(np.exp(brentq(lambda u: np.sqrt(spectrum.rho2(np.exp(u))[0]) - target,
                                   np.log(low) - 50, np.log(high) + 50, xtol=1e-15, rtol=1e-15)))
    if rule == "lcurve":
        # The largest interior local maximum of the curvature where the
        # curve moves at least 1/100 of its fastest.
        t = np.linspace(np.log(low), np.log(high), 4000)
        kappa, speed = spectrum.curvature(np.exp(t))
        moving = speed >= speed.max() / 100
        interior = np.flatnonzero(moving[1:-1] & (kappa[1:-1] >= kappa[:-2]) & (kappa[1:-1] >= kappa[2:])) + 1
        return minimise(lambda mu: -spectrum.curvature(mu)[0], low, high, points=4000, candidates=interior)
    raise ValueError(rule)
