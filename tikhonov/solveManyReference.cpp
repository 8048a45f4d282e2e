// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep in plain scalar code, one mu after the other: the reference the
// SIMD paths are tested against bit for bit, and the statement of the order
// of operations they all follow.
//
// Per mu, three passes over the columns:
//
// 1. Forward: the rotations of factorUpper/factorLower, each also applied,
//    as it is made, to the entries of [b; 0] that rotateUpperT/rotateLowerT
//    would apply it to.  Kept: R as g, d, and z, the first n entries of
//    Q'*[b; 0]; the others, z2, are summed squared (compensated) as each
//    becomes final: upper z_n ... z_{2n-2}, then z_{2n-1}; lower
//    z_{n+1} ... z_{2n}, then z_n.
// 2. Backward, i = n-1 down to 0: y_i as substUpper makes it; 1/g_i; the row
//    recurrence e_{n-1} = (mu/g_{n-1})^2,
//    e_i = (mu/g_i)^2 + (d_i/g_i)*((d_i/g_i)*e_i+1), each ratio a product
//    with 1/g_i, summed from i = n-1 down (plainly: every e_i lies in
//    [0, 1]); the residual entry whose products are known at i, summed
//    with y_i^2 (compensated, in this order).
// 3. Forward again: w_0 = y_0*(1/g_0), w_i = (y_i - d_{i-1}*w_{i-1})*(1/g_i),
//    and the compensated sum of the w_i^2.
//
// Then rho, eta, ||w|| and ||z2|| are the square roots of the sums
// (scaledNorm.h where a sum cannot be trusted; ||z2|| from the forward pass
// on b scaled), rho is capped by ||z2|| (dampedResidualNorm),
// dEta2 = -4*((mu*||w||)*||w||) (at mu = 0 with y finite, ||w|| is taken as
// 0: it is finite, if beyond the doubles), t = n - sum e_i and
// m - t = (m - n) + sum e_i.
#include "solveManyReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rotation.h"
#include "scaledNorm.h"

namespace bandqr::detail {

namespace {

using Vec = std::vector<double>;

// Sum of squares of z2, compensated, in the order its entries become final.
struct MinimumSum {
    double sum = 0.0;
    double compensation = 0.0;
    void add(double x) { accumulateCompensated(sum, compensation, x * x); }
};

double forwardUpper(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b, double mu,
                    double* g, double* d, double* z)
{
    MinimumSum minimum;
    double c, s;
    double r = gamma[0];
    double t = mu;
    makeRotationInline(r, t, c, s);
    g[0] = r;
    double head = b[0];
    double damping = 0.0;  // z_{n+i}
    applyRotationInline(head, damping, c, s);
    z[0] = head;
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        double superdiagonal = delta[i - 1];
        double fill = 0.0;
        applyRotationInline(superdiagonal, fill, c, s);
        d[i - 1] = superdiagonal;
        t = mu;
        makeRotationInline(t, fill, c, s);
        double next = 0.0;  // z_{n+i}, then the final z_{n+i-1} in damping
        applyRotationInline(next, damping, c, s);
        minimum.add(damping);
        damping = next;
        r = gamma[i];
        makeRotationInline(r, t, c, s);
        g[i] = r;
        head = b[i];
        applyRotationInline(head, damping, c, s);
        z[i] = head;
    }
    minimum.add(damping);
    return minimum.sum;
}

double forwardLower(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b, double mu,
                    double* g, double* d, double* z)
{
    MinimumSum minimum;
    double c, s;
    double r = gamma[0];
    double carried = b[0];  // z_i
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double t = mu;
        makeRotationInline(r, t, c, s);
        double damping = 0.0;  // z_{n+1+i}
        applyRotationInline(carried, damping, c, s);
        minimum.add(damping);
        t = delta[i];
        makeRotationInline(r, t, c, s);
        g[i] = r;
        double next = b[i + 1];
        applyRotationInline(carried, next, c, s);
        z[i] = carried;
        carried = next;
        if (i < n - 1) {
            double superdiagonal = 0.0;
            r = gamma[i + 1];
            applyRotationInline(superdiagonal, r, c, s);
            d[i] = superdiagonal;
        }
    }
    minimum.add(carried);
    return minimum.sum;
}

}  // namespace

void solveManyReference(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta,
                        const double* b, std::ptrdiff_t k, const double* mu, std::ptrdiff_t solutions,
                        const std::ptrdiff_t* which, const SweepOutputs& out)
{
    const std::size_t size = static_cast<std::size_t>(n);
    Vec gv(size), dv(size), zv(size), yv(size), inversev(size), wv(size), residual;
    double* g = gv.data();
    double* d = dv.data();
    double* z = zv.data();
    double* y = yv.data();
    double* inverse = inversev.data();
    double* w = wv.data();
    const std::ptrdiff_t rows = n + (lower ? 1 : 0);
    Vec scaled(static_cast<std::size_t>(rows));
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        const auto forward = lower ? forwardLower : forwardUpper;
        const double minimum2 = forward(n, gamma, delta, b, mu[j], g, d, z);

        residual.clear();
        double e = 0.0;
        double damped = 0.0;
        for (std::ptrdiff_t i = n - 1; i >= 0; --i) {
            inverse[i] = 1.0 / g[i];
            const double ratio = mu[j] * inverse[i];
            if (i == n - 1) {
                y[i] = z[i] / g[i];
                e = ratio * ratio;
                damped = e;
                residual.push_back(lower ? delta[i] * y[i] - b[n] : gamma[i] * y[i] - b[i]);
            } else {
                y[i] = (z[i] - d[i] * y[i + 1]) / g[i];
                const double coupling = d[i] * inverse[i];
                e = ratio * ratio + coupling * (coupling * e);
                damped = damped + e;
                residual.push_back(lower ? (delta[i] * y[i] + gamma[i + 1] * y[i + 1]) - b[i + 1]
                                         : (gamma[i] * y[i] + delta[i] * y[i + 1]) - b[i]);
            }
        }
        if (lower) {
            residual.push_back(gamma[0] * y[0] - b[0]);
        }
        w[0] = y[0] * inverse[0];
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            w[i] = (y[i] - d[i - 1] * w[i - 1]) * inverse[i];
        }

        // The sums, in the order of the passes: the residual and y from the
        // last entry back, w from the first.
        auto norm = [](const Vec& v, bool backwards) {
            auto forEach = [&](auto visit) {
                const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(v.size());
                for (std::ptrdiff_t i = 0; i < count; ++i) {
                    visit(v[static_cast<std::size_t>(backwards ? count - 1 - i : i)]);
                }
            };
            double sum = 0.0;
            double compensation = 0.0;
            forEach([&](double x) { accumulateCompensated(sum, compensation, x * x); });
            return normFromSum(sum, forEach);
        };
        // ||z2|| where its sum is not to be trusted: the forward pass again
        // on b*2^-e, into scratch copies (z2 is linear in b).
        const double minimumNorm = linearNormFromSum(minimum2, b, rows, [&](int exponent) {
            Vec g2(size), d2(size), z2(size);
            for (std::ptrdiff_t i = 0; i < rows; ++i) {
                scaled[static_cast<std::size_t>(i)] = std::ldexp(b[i], -exponent);
            }
            return forward(n, gamma, delta, scaled.data(), mu[j], g2.data(), d2.data(), z2.data());
        });
        out.rho[j] = dampedResidualNorm(mu[j], norm(residual, false), minimumNorm);
        out.eta[j] = norm(yv, true);
        // At mu = 0 with y finite, ||w|| is finite however large: the
        // derivative is 0 (with the sign of -4*mu).
        const bool finite = std::all_of(yv.begin(), yv.end(), [](double v) { return std::isfinite(v); });
        const double omega = mu[j] == 0.0 && finite ? 0.0 : norm(wv, false);
        out.dEta2[j] = -4.0 * ((mu[j] * omega) * omega);
        out.trace[j] = static_cast<double>(n) - damped;
        if (out.residualTrace != nullptr) {
            out.residualTrace[j] = (lower ? 1.0 : 0.0) + damped;
        }
        for (std::ptrdiff_t c = 0; c < solutions; ++c) {
            if (which[c] == j) {
                std::copy(yv.begin(), yv.end(), out.Y + c * n);
            }
        }
    }
}

}  // namespace bandqr::detail
