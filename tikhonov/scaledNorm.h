// SPDX-License-Identifier: BSD-3-Clause
//
// Norms from sums of squares, and the rescaled sum where the plain one
// cannot be trusted.
//
// A sum of squares is trusted when it lies in [2^-900, DBL_MAX]: then no
// square overflowed, and the squares that underflowed, each below 2^-1022,
// change it by less than n*2^-122 relative.  Otherwise (a compensated sum
// that overflowed is a NaN, not an infinity) the entries are summed again
// scaled by the power of two of the largest magnitude (exact), with the
// same compensated summation; a NaN entry gives NaN, an infinite one
// infinity.
#ifndef BANDQR_SCALED_NORM_H
#define BANDQR_SCALED_NORM_H

// Contraction off in the source too, as in rotation.h.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

namespace bandqr::detail {

inline bool trustedSumOfSquares(double sum)
{
    return sum >= 0x1p-900 && sum <= DBL_MAX;  // false for NaN
}

// sum += x, the rounding error carried in compensation (Kahan).
inline void accumulateCompensated(double& sum, double& compensation, double x)
{
    const double y = x - compensation;
    const double t = sum + y;
    compensation = (t - sum) - y;
    sum = t;
}

// sqrt(sum) where sum is trusted; else the norm of the entries that
// forEach(visit) hands to visit, in the order they were summed.
template <class ForEach> double normFromSum(double sum, ForEach forEach)
{
    if (trustedSumOfSquares(sum)) {
        return std::sqrt(sum);
    }
    double largest = 0.0;
    bool nan = false;
    forEach([&](double v) {
        const double a = std::fabs(v);
        largest = a > largest ? a : largest;
        nan = nan || std::isnan(v);
    });
    if (nan) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (largest == 0.0 || std::isinf(largest)) {
        return largest;
    }
    int exponent;
    std::frexp(largest, &exponent);
    double scaled = 0.0;
    double compensation = 0.0;
    forEach([&](double v) {
        const double x = std::ldexp(v, -exponent);
        accumulateCompensated(scaled, compensation, x * x);
    });
    return std::ldexp(std::sqrt(scaled), exponent);
}

// ||z2|| from the sum of its squares, where z2 is linear in the right-hand
// side b (rows entries) and the rest of its making does not depend on b: the
// square root where the sum is trusted; else sumFor(e), the sum of squares
// made again from b*2^-e, scaled back exactly.  e starts at the exponent of
// max|b|; where that sum is still too small, b is scaled up further (by
// half the exponent of the sum, or by 2^500 where every square underflowed),
// three times at most and never beyond max|b|*2^-e = 2^1000.  A NaN or
// infinite b gives the plain square root.
template <class SumFor>
double linearNormFromSum(double sum, const double* b, std::ptrdiff_t rows, SumFor sumFor)
{
    if (trustedSumOfSquares(sum)) {
        return std::sqrt(sum);
    }
    double largest = 0.0;
    bool nan = false;
    for (std::ptrdiff_t i = 0; i < rows; ++i) {
        const double a = std::fabs(b[i]);
        largest = a > largest ? a : largest;
        nan = nan || std::isnan(b[i]);
    }
    if (nan || largest == 0.0 || std::isinf(largest)) {
        return std::sqrt(sum);
    }
    int exponent;
    std::frexp(largest, &exponent);
    const int lowest = exponent - 1000;
    double scaled = sumFor(exponent);
    for (int attempt = 0; attempt < 3 && !trustedSumOfSquares(scaled) && scaled < 1.0 && exponent > lowest;
         ++attempt) {
        int next = exponent - 500;
        if (scaled > 0.0) {
            int small;
            std::frexp(scaled, &small);
            next = exponent + small / 2;
        }
        exponent = next > lowest ? next : lowest;
        scaled = sumFor(exponent);
    }
    return std::ldexp(std::sqrt(scaled), exponent);
}

// rho of a damped solution y from the norm of its residual and ||z2||, the
// norm of the entries of Q'*[b; 0] below R: in exact arithmetic
// rho^2 + mu^2*||y||^2 = ||z2||^2, and the rotations give ||z2|| backward
// stably while y itself may carry a large error where R is nearly
// singular.  So rho is ||z2|| at mu = 0 (-0 too), and elsewhere the
// residual's norm, which is the more accurate where it is the smaller, but
// never above ||z2||.  A NaN residual gives ||z2||, a NaN ||z2|| NaN.
inline double dampedResidualNorm(double mu, double residual, double minimum)
{
    if (mu == 0.0) {
        return minimum;
    }
    return residual <= minimum ? residual : minimum;
}

}  // namespace bandqr::detail

#endif
