// SPDX-License-Identifier: BSD-3-Clause
#include "weight.h"

#include <cfloat>
#include <cmath>

#include "rotation.h"

namespace bandqr::detail {

namespace {

constexpr int section = 8;  // points of the bracket evaluated together

// The off-diagonal of the Golub-Kahan form, squared, into e2; its length.
std::ptrdiff_t golubKahanSquares(const ScaledProblem& p, double* e2)
{
    std::ptrdiff_t k = 0;
    for (std::ptrdiff_t i = 0; i < p.n; ++i) {
        e2[k++] = p.gamma[i] * p.gamma[i];
        if (p.lower || i < p.n - 1) {
            e2[k++] = p.delta[i] * p.delta[i];
        }
    }
    return k;
}

// For each of the `section` points x[l] > 0, the number of singular values
// of B below it: the eigenvalues of the Golub-Kahan form below x, less the
// n negative ones and the zero of a lower B.
void countBelow(const ScaledProblem& p, const double* e2, std::ptrdiff_t length, const double* x,
                std::ptrdiff_t* count)
{
    double q[section];
    std::ptrdiff_t negative[section];
    for (int l = 0; l < section; ++l) {
        q[l] = -x[l];
        negative[l] = 1;
    }
    for (std::ptrdiff_t k = 0; k < length; ++k) {
        for (int l = 0; l < section; ++l) {
            double next = -x[l] - e2[k] / q[l];
            if (std::fabs(next) < DBL_MIN) {
                next = -DBL_MIN;
            }
            q[l] = next;
            negative[l] += next < 0.0 ? 1 : 0;
        }
    }
    for (int l = 0; l < section; ++l) {
        count[l] = negative[l] - p.n - (p.lower ? 1 : 0);
    }
}

// R of [B; mu*I] as factorUpper/factorLower make it: g and d (n each).
void factorOf(const ScaledProblem& p, double mu, double* g, double* d)
{
    const std::ptrdiff_t n = p.n;
    double c, s;
    if (p.lower) {
        double r = p.gamma[0];
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            double t = mu;
            makeRotationInline(r, t, c, s);
            t = p.delta[i];
            makeRotationInline(r, t, c, s);
            g[i] = r;
            if (i < n - 1) {
                double superdiagonal = 0.0;
                r = p.gamma[i + 1];
                applyRotationInline(superdiagonal, r, c, s);
                d[i] = superdiagonal;
            }
        }
        return;
    }
    double r = p.gamma[0];
    double t = mu;
    makeRotationInline(r, t, c, s);
    g[0] = r;
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        double superdiagonal = p.delta[i - 1];
        double fill = 0.0;
        applyRotationInline(superdiagonal, fill, c, s);
        d[i - 1] = superdiagonal;
        t = mu;
        makeRotationInline(t, fill, c, s);
        r = p.gamma[i];
        makeRotationInline(r, t, c, s);
        g[i] = r;
    }
}

}  // namespace

std::size_t weightWorkSize(std::ptrdiff_t n)
{
    return static_cast<std::size_t>(3 * n + 2);
}

double smallestSingularValue(const ScaledProblem& p, double* work)
{
    double* e2 = work;
    const std::ptrdiff_t length = golubKahanSquares(p, e2);
    // An upper bound: the smallest column norm.
    double hi = DBL_MAX;
    for (std::ptrdiff_t j = 0; j < p.n; ++j) {
        const double other = p.lower ? p.delta[j] : (j > 0 ? p.delta[j - 1] : 0.0);
        const double norm = std::hypot(p.gamma[j], other);
        hi = norm < hi ? norm : hi;
    }
    hi *= 1.0 + 0x1p-20;
    if (!(hi > 0.0)) {
        return 0.0;
    }
    double x[section];
    std::ptrdiff_t count[section];
    // A lower bound, below which no singular value lies: steps of 2^-8.  A
    // bound below 2^-1000 (of B's largest entry, about 1 here) is taken as
    // 0, before the points below it could underflow to 0 and count nothing.
    double lo = 0.0;
    while (lo == 0.0) {
        if (hi < 0x1p-1000) {
            return 0.0;
        }
        for (int l = 0; l < section; ++l) {
            x[l] = std::ldexp(hi, -8 * (l + 1));
        }
        countBelow(p, e2, length, x, count);
        int l = 0;
        while (l < section && count[l] > 0) {
            ++l;
        }
        if (l == section) {
            hi = x[section - 1];
            continue;
        }
        lo = x[l];
        if (l > 0) {
            hi = x[l - 1];
        }
    }
    // Multisection in log sigma: count(lo) = 0 < count(hi).
    while (hi > lo * (1.0 + 1e-12)) {
        const double ratio = std::log(hi / lo);
        for (int l = 0; l < section; ++l) {
            x[l] = lo * std::exp(ratio * (l + 1) / (section + 1));
        }
        countBelow(p, e2, length, x, count);
        double newLo = lo, newHi = hi;
        for (int l = 0; l < section; ++l) {
            if (count[l] == 0) {
                newLo = x[l] > newLo ? x[l] : newLo;
            } else if (x[l] < newHi) {
                newHi = x[l];
            }
        }
        if (newLo == lo && newHi == hi) {
            break;  // the bracket cannot shrink in doubles
        }
        lo = newLo;
        hi = newHi;
    }
    return std::sqrt(lo * hi);
}

double adaptiveWeight(const ScaledProblem& p, double mu, double rho, double trace, double dEta2, double m,
                      double nullity, double* work)
{
    const std::ptrdiff_t n = p.n;
    double* g = work;
    double* d = g + n;
    double* e = d + n;
    factorOf(p, mu, g, d);
    // e_i from the last row up, as the sweep's trace recurrence.
    for (std::ptrdiff_t i = n - 1; i >= 0; --i) {
        const double inverse = 1.0 / g[i];
        const double ratio = mu * inverse;
        e[i] = ratio * ratio;
        if (i < n - 1) {
            const double coupling = d[i] * inverse;
            e[i] += coupling * (coupling * e[i + 1]);
        }
    }
    // E - F = sum e_j*(1 - e_j - 2*P_j), P from the first row down.
    double difference = e[0] * (1.0 - e[0]);
    double P = 0.0;
    for (std::ptrdiff_t j = 1; j < n; ++j) {
        const double coupling = d[j - 1] / g[j - 1];
        const double meet = coupling * coupling * e[j];
        const double r = meet / (meet + (mu / g[j - 1]) * (mu / g[j - 1]));
        P = r * (e[j - 1] + P);
        difference += e[j] * ((1.0 - e[j]) - 2.0 * P);
    }
    const double a = -mu * dEta2 / 2.0;
    const double numerator = (mu * mu) * a;
    return (m - nullity) * numerator / (trace * numerator + 2.0 * difference * (rho * rho));
}

}  // namespace bandqr::detail
