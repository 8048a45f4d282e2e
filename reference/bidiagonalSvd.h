// SPDX-License-Identifier: BSD-3-Clause
//
// An independent reference for the quantities that choose mu: the SVD of a
// bidiagonal B (upper n-by-n or lower (n+1)-by-n) by one-sided Jacobi
// rotations in long double, and from it, for the Tikhonov solutions of
// minimise ||B*y - b||^2 + mu^2*||y||^2,
//
//     rho^2 = sum (mu^2/(s^2 + mu^2))^2 * bh^2 + b0^2,
//     eta^2 = sum (s*bh/(s^2 + mu^2))^2,
//     t     = sum s^2/(s^2 + mu^2),
//     d(eta^2)/d(mu) = -4*mu*sum s^2*bh^2/(s^2 + mu^2)^3,
//
// bh = U'*b over B's singular vectors, b0^2 the part of ||b||^2 outside
// range(B).  Cubic in n: for checks on small problems only; it shares no
// code with the kernels.
#ifndef BANDQR_REFERENCE_BIDIAGONAL_SVD_H
#define BANDQR_REFERENCE_BIDIAGONAL_SVD_H

#include <cmath>
#include <cstddef>
#include <vector>

struct BidiagonalSvd {
    std::size_t n = 0, m = 0;     // columns and rows of B
    std::vector<long double> s;   // singular values, n
    std::vector<long double> bh;  // U'*b, n
    long double b0 = 0;           // the square of b's part outside range(B)
    std::vector<long double> V;   // right singular vectors, n-by-n column-major
};

inline BidiagonalSvd bidiagonalSvd(bool lower, const std::vector<double>& gamma,
                                   const std::vector<double>& delta, const std::vector<double>& b)
{
    BidiagonalSvd r;
    const std::size_t n = gamma.size(), m = lower ? n + 1 : n;
    r.n = n;
    r.m = m;
    std::vector<long double> A(m * n, 0.0L), V(n * n, 0.0L);
    for (std::size_t j = 0; j < n; ++j) {
        A[j + j * m] = gamma[j];
        V[j + j * n] = 1.0L;
        if (lower) {
            A[j + 1 + j * m] = delta[j];
        } else if (j > 0) {
            A[j - 1 + j * m] = delta[j - 1];
        }
    }
    for (int sweep = 0; sweep < 60; ++sweep) {
        long double off = 0.0L;
        for (std::size_t p = 0; p + 1 < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                long double alpha = 0, beta = 0, gam = 0;
                for (std::size_t i = 0; i < m; ++i) {
                    alpha += A[i + p * m] * A[i + p * m];
                    beta += A[i + q * m] * A[i + q * m];
                    gam += A[i + p * m] * A[i + q * m];
                }
                if (gam == 0.0L) {
                    continue;
                }
                off = std::fmax(off, std::fabs(gam) / std::sqrt(alpha * beta));
                const long double zeta = (beta - alpha) / (2 * gam);
                const long double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const long double c = 1 / std::sqrt(1 + t * t), s = c * t;
                for (std::size_t i = 0; i < m; ++i) {
                    const long double x = A[i + p * m], y = A[i + q * m];
                    A[i + p * m] = c * x - s * y;
                    A[i + q * m] = s * x + c * y;
                }
                for (std::size_t i = 0; i < n; ++i) {
                    const long double x = V[i + p * n], y = V[i + q * n];
                    V[i + p * n] = c * x - s * y;
                    V[i + q * n] = s * x + c * y;
                }
            }
        }
        if (off < 1e-30L) {
            break;
        }
    }
    r.s.resize(n);
    r.bh.resize(n);
    long double b2 = 0, bh2 = 0;
    for (std::size_t i = 0; i < m; ++i) {
        b2 += (long double)b[i] * b[i];
    }
    for (std::size_t j = 0; j < n; ++j) {
        long double norm2 = 0, dot = 0;
        for (std::size_t i = 0; i < m; ++i) {
            norm2 += A[i + j * m] * A[i + j * m];
            dot += A[i + j * m] * b[i];
        }
        r.s[j] = std::sqrt(norm2);
        r.bh[j] = r.s[j] > 0 ? dot / r.s[j] : 0;
        bh2 += r.bh[j] * r.bh[j];
    }
    // The part of b outside range(B): none for a square B (taken as
    // nonsingular); for a lower B, along u with B'*u = 0,
    // u_{i+1} = -u_i*gamma_i/delta_i (renormalised as it goes), not as the
    // difference ||b||^2 - ||bh||^2, which cancels.
    r.b0 = 0;
    if (lower) {
        std::vector<long double> u(m);
        u[0] = 1;
        for (std::size_t i = 0; i < n; ++i) {
            u[i + 1] = -u[i] * gamma[i] / delta[i];
            if (std::fabs(u[i + 1]) > 1e100L) {
                for (std::size_t k = 0; k <= i + 1; ++k)
                    u[k] *= 1e-100L;
            }
        }
        long double dot = 0, norm2 = 0;
        for (std::size_t i = 0; i < m; ++i) {
            dot += u[i] * b[i];
            norm2 += u[i] * u[i];
        }
        r.b0 = dot * dot / norm2;
    }
    (void)b2;
    (void)bh2;
    r.V = V;
    return r;
}

struct SvdQuantities {
    long double rho, eta, t, residualTrace, dEta2;
};

inline SvdQuantities svdQuantities(const BidiagonalSvd& r, long double mu)
{
    SvdQuantities q{0, 0, 0, 0, 0};
    long double rho2 = r.b0, eta2 = 0, w = 0;
    for (std::size_t j = 0; j < r.n; ++j) {
        const long double s2 = r.s[j] * r.s[j], d = s2 + mu * mu;
        const long double f = mu * mu / d;
        rho2 += f * f * r.bh[j] * r.bh[j];
        eta2 += (r.s[j] * r.bh[j] / d) * (r.s[j] * r.bh[j] / d);
        q.t += s2 / d;
        q.residualTrace += f;
        w += s2 * r.bh[j] * r.bh[j] / (d * d * d);
    }
    q.residualTrace += static_cast<long double>(r.m - r.n);
    q.rho = std::sqrt(rho2);
    q.eta = std::sqrt(eta2);
    q.dEta2 = -4 * mu * w;
    return q;
}

// G = rho^2/(m - nullity - w*t)^2.
inline long double svdGcv(const BidiagonalSvd& r, long double mu, long double m, long double weight,
                          long double nullity = 0)
{
    const SvdQuantities q = svdQuantities(r, mu);
    const long double denominator = m - nullity - weight * q.t;
    return q.rho * q.rho / (denominator * denominator);
}

// The L-curve's curvature of (log rho, log eta).
inline long double svdCurvature(const BidiagonalSvd& r, long double mu)
{
    const SvdQuantities q = svdQuantities(r, mu);
    const long double U = -mu * mu * mu * q.dEta2 / (2 * q.rho * q.rho);
    const long double V = -mu * q.dEta2 / (2 * q.eta * q.eta);
    return 2 * U * V * (1 - U - V) / std::pow(U * U + V * V, 1.5L);
}

// The adaptive weight at mu (weighted GCV), from the singular values.
inline long double svdOmega(const BidiagonalSvd& r, long double mu, long double m)
{
    long double a = 0, t = 0, c = 0, N = r.b0;
    for (std::size_t j = 0; j < r.n; ++j) {
        const long double s2 = r.s[j] * r.s[j], d = s2 + mu * mu;
        a += r.bh[j] * r.bh[j] * s2 / (d * d * d);
        t += s2 / d;
        c += s2 / (d * d);
        N += mu * mu * mu * mu * r.bh[j] * r.bh[j] / (d * d);
    }
    return m * mu * mu * a / (mu * mu * t * a + c * N);
}

// ||y(mu) - c||^2 for c in y's coordinates.
inline long double svdSquaredError(const BidiagonalSvd& r, long double mu, const std::vector<double>& c)
{
    long double sum = 0;
    for (std::size_t j = 0; j < r.n; ++j) {
        long double ch = 0;
        for (std::size_t i = 0; i < r.n; ++i) {
            ch += r.V[i + j * r.n] * c[i];
        }
        const long double y = r.s[j] * r.bh[j] / (r.s[j] * r.s[j] + mu * mu);
        sum += (y - ch) * (y - ch);
    }
    return sum;
}

#endif
