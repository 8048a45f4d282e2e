// SPDX-License-Identifier: BSD-3-Clause
//
// The plain loops of classical Gram-Schmidt, in the order reorthogonalise.h
// states: the oracle of the SIMD paths and the threads, for the tests and
// the benchmarks (not part of the library).
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include "reorthReference.h"

#include <cfloat>
#include <cmath>

namespace bandqr {
namespace reference {

namespace {

// Row i goes to partial sum i mod 8, so with n = 10 p[0] takes rows 0 and 8 and p[1] rows 1 and 9.
// The grouping fixes the rounding, so reordering the additions can change the last bits.
double chunkSum(const double* x, const double* y, std::size_t n)
{
    double p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        p[i % 8] = p[i % 8] + x[i] * y[i];
    }
    return ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
}

}  // namespace

double dotProduct(const double* x, const double* y, std::size_t n)
{
    double sum = 0;
    for (std::size_t start = 0; start < n; start += dotChunk) {
        const std::size_t rows = n - start < dotChunk ? n - start : dotChunk;
        const double chunk = chunkSum(x + start, y + start, rows);
        sum = start == 0 ? chunk : sum + chunk;
    }
    return sum;
}

double twoNorm(const double* x, std::size_t n)
{
    const double sum = dotProduct(x, x, n);
    // Below 2^-900 squares may have lost bits to underflow, and above DBL_MAX the sum overflowed.
    // A NaN sum fails both comparisons and also goes on to the scan.
    if (sum >= 0x1p-900 && sum <= DBL_MAX) {
        return std::sqrt(sum);
    }
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        // The comparison below would pass over a NaN, so it has to return here.
        if (std::isnan(a)) {
            return a;
        }
        largest = a > largest ? a : largest;
    }
    if (largest == 0 || largest == INFINITY) {
        return largest;  // zeros (a sum of 0 is not always one), or an infinity
    }
    int exponent = 0;
    // Scaling brings the largest entry into [0.5, 1), so its square neither overflows nor
    // vanishes. For a single entry 2^600, exponent is 601, the scaled entry 0.5, its square 0.25,
    // and the result 0.5 * 2^601 = 2^600.
    std::frexp(largest, &exponent);
    double scaled = 0;
    for (std::size_t start = 0; start < n; start += dotChunk) {
        const std::size_t rows = n - start < dotChunk ? n - start : dotChunk;
        double p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < rows; ++i) {
            const double s = std::ldexp(x[start + i], -exponent);
            p[i % 8] = p[i % 8] + s * s;
        }
        const double chunk = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
        scaled = start == 0 ? chunk : scaled + chunk;
    }
    return std::ldexp(std::sqrt(scaled), exponent);
}

void projectOut(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                const std::size_t* last, std::size_t blocks, double* h)
{
    std::size_t columns = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t c = first[b]; c < last[b]; ++c) {
            // Every coefficient is taken from the unchanged w, and h is packed across blocks:
            // ranges [0, 2) and [5, 6) put column 5's coefficient in h[2].
            h[columns++] = dotProduct(Q + c * ldq, w, n);
        }
    }
    if (columns == 0) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double t = 0;
        std::size_t k = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            for (std::size_t c = first[b]; c < last[b]; ++c, ++k) {
                const double term = Q[c * ldq + i] * h[k];
                // Starting from the first term instead of adding it to 0 keeps a negative zero,
                // which can decide the sign of a zero in w.
                t = k == 0 ? term : t + term;
            }
        }
        w[i] = w[i] - t;
    }
}

int reorthogonalise(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                    const std::size_t* last, std::size_t blocks, double normBefore, double* normAfter,
                    double* h)
{
    bool any = false;
    for (std::size_t b = 0; b < blocks; ++b) {
        any = any || last[b] > first[b];
    }
    if (!any) {
        *normAfter = normBefore;
        return 0;
    }
    projectOut(w, n, Q, ldq, first, last, blocks, h);
    double after = twoNorm(w, n);
    int passes = 1;
    // Negated so that a NaN norm also takes the second pass. With normBefore = 1 the limit is
    // about 0.707: 0.8 stops after one pass, 0.6 does not.
    if (!(after >= normBefore / std::sqrt(2.0))) {
        // This overwrites h, which then holds the second pass's coefficients, not the total of
        // both.
        projectOut(w, n, Q, ldq, first, last, blocks, h);
        after = twoNorm(w, n);
        passes = 2;
    }
    *normAfter = after;
    return passes;
}

}  // namespace reference
}  // namespace bandqr
