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
#include <limits>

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
template <class ForEach>
double normFromSum(double sum, ForEach forEach)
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

#endif
