// SPDX-License-Identifier: BSD-3-Clause
//
// An independent reference for the damped least-squares problem
//
//     minimise ||B*y - b||^2 + mu^2*||y||^2
//
// for an upper n-by-n or lower (n+1)-by-n bidiagonal B: Householder QR of the
// dense stacked matrix [B; mu*I] in long double.  Quadratic in n, so for
// checks on small problems only; it shares no code with the modules.
#ifndef BANDQR_REFERENCE_DAMPEDLS_H
#define BANDQR_REFERENCE_DAMPEDLS_H

#include <cmath>
#include <cstddef>
#include <vector>

struct DampedSolution {
    std::vector<long double> y;  // the minimiser
    long double minimum = 0;     // ||B*y - b||^2 + mu^2*||y||^2 at y
};

// The dense (rowsOfB + n)-by-n stacked matrix, row-major.  delta holds n-1
// superdiagonal entries (upper) or n subdiagonal entries (lower).
inline std::vector<long double> denseStack(bool lower, const std::vector<double>& gamma,
                                           const std::vector<double>& delta, double mu)
{
    const std::size_t n = gamma.size();
    const std::size_t rowsOfB = lower ? n + 1 : n;
    std::vector<long double> A((rowsOfB + n) * n, 0.0L);
    for (std::size_t i = 0; i < n; ++i) {
        A[i * n + i] = gamma[i];
        if (lower) {
            A[(i + 1) * n + i] = delta[i];
        } else if (i + 1 < n) {
            A[i * n + i + 1] = delta[i];
        }
        A[(rowsOfB + i) * n + i] = mu;
    }
    return A;
}

inline DampedSolution dampedLeastSquares(bool lower, const std::vector<double>& gamma,
                                         const std::vector<double>& delta, double mu,
                                         const std::vector<double>& b)
{
    const std::size_t n = gamma.size();
    const std::size_t m = (lower ? n + 1 : n) + n;
    std::vector<long double> A = denseStack(lower, gamma, delta, mu);
    std::vector<long double> c(m, 0.0L);
    for (std::size_t i = 0; i < b.size(); ++i) {
        c[i] = b[i];
    }
    std::vector<long double> v(m);
    for (std::size_t j = 0; j < n; ++j) {
        long double norm = 0;
        for (std::size_t i = j; i < m; ++i) {
            norm += A[i * n + j] * A[i * n + j];
        }
        norm = std::sqrt(norm);
        if (norm == 0) {
            continue;
        }
        const long double alpha = A[j * n + j] > 0 ? -norm : norm;
        long double vv = 0;
        for (std::size_t i = j; i < m; ++i) {
            v[i] = A[i * n + j] - (i == j ? alpha : 0);
            vv += v[i] * v[i];
        }
        for (std::size_t k = j; k < n; ++k) {
            long double dot = 0;
            for (std::size_t i = j; i < m; ++i) {
                dot += v[i] * A[i * n + k];
            }
            const long double f = 2 * dot / vv;
            for (std::size_t i = j; i < m; ++i) {
                A[i * n + k] -= f * v[i];
            }
        }
        long double dot = 0;
        for (std::size_t i = j; i < m; ++i) {
            dot += v[i] * c[i];
        }
        const long double f = 2 * dot / vv;
        for (std::size_t i = j; i < m; ++i) {
            c[i] -= f * v[i];
        }
    }
    DampedSolution result;
    result.y.assign(n, 0.0L);
    for (std::size_t i = n; i-- > 0;) {
        long double sum = c[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            sum -= A[i * n + k] * result.y[k];
        }
        result.y[i] = sum / A[i * n + i];
    }
    for (std::size_t i = n; i < m; ++i) {
        result.minimum += c[i] * c[i];
    }
    return result;
}

#endif
