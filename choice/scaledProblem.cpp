// SPDX-License-Identifier: BSD-3-Clause
#include "scaledProblem.h"

// Contraction off in the source too, as in rotation.h.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cmath>

namespace bandqr::detail {

namespace {

double largestOf(const double* v, std::ptrdiff_t count)
{
    double largest = 0.0;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const double a = std::fabs(v[i]);
        largest = a > largest ? a : largest;
    }
    return largest;
}

// The e with largest*2^-e in [1/2, 1); 0 for 0.
int exponentOf(double largest)
{
    int exponent = 0;
    if (largest > 0.0) {
        std::frexp(largest, &exponent);
    }
    return exponent;
}

void copyScaled(const double* from, std::ptrdiff_t count, int exponent, double* to)
{
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        to[i] = std::ldexp(from[i], -exponent);
    }
}

// ||v|| without overflow or underflow of the squares: v is scaled to a
// largest magnitude in [1/2, 1) here.
double normOf(const double* v, std::ptrdiff_t count)
{
    double sum = 0.0;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        sum += v[i] * v[i];
    }
    return std::sqrt(sum);
}

}  // namespace

std::size_t scaledProblemSize(std::ptrdiff_t n)
{
    return static_cast<std::size_t>(3 * n + 2);
}

ScaledProblem scaleProblem(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta,
                           const double* b, double* work, double& largestB, double& largestRhs)
{
    const std::ptrdiff_t deltas = n - 1 + (lower ? 1 : 0);
    const std::ptrdiff_t rows = n + (lower ? 1 : 0);
    const double largestGamma = largestOf(gamma, n);
    const double largestDelta = deltas > 0 ? largestOf(delta, deltas) : 0.0;
    largestB = largestGamma > largestDelta ? largestGamma : largestDelta;
    largestRhs = largestOf(b, rows);
    const int eB = exponentOf(largestB);
    const int eb = exponentOf(largestRhs);
    double* g = work;
    double* d = g + n;
    double* r = d + n;
    copyScaled(gamma, n, eB, g);
    if (deltas > 0) {
        copyScaled(delta, deltas, eB, d);
    }
    copyScaled(b, rows, eb, r);
    return ScaledProblem{lower,          n, g, deltas > 0 ? d : nullptr, r, eB, eb, static_cast<double>(rows),
                         normOf(r, rows)};
}

}  // namespace bandqr::detail
