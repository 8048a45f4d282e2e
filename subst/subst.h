// SPDX-License-Identifier: BSD-3-Clause
//
// Substitution with a square n-by-n bidiagonal matrix: y solves B*y = b.
//
// Each step forms the off-diagonal product with the neighbouring solution
// entry, subtracts it from b[i] and divides by gamma[i] last (a true division).
// There is no pivot or zero test: a zero diagonal entry gives an IEEE infinity
// or NaN, which the recurrence carries on.  The kernels assume n >= 1 and
// arrays of the sizes below; the gateways check them.
#ifndef BANDQR_SUBST_H
#define BANDQR_SUBST_H

// Contraction off in the source too, as in rotation.h.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cstddef>

namespace bandqr {

// Lower B: B(i,i) = gamma[i], B(i+1,i) = delta[i]; forward substitution.
void substLower(std::ptrdiff_t n,     // size, n >= 1
                const double* gamma,  // in:  n
                const double* delta,  // in:  n-1, not read when n == 1
                const double* b,      // in:  n
                double* y);           // out: n

// Upper B: B(i,i) = gamma[i], B(i,i+1) = delta[i]; back substitution.
void substUpper(std::ptrdiff_t n,     // size, n >= 1
                const double* gamma,  // in:  n
                const double* delta,  // in:  n-1, not read when n == 1
                const double* b,      // in:  n
                double* y);           // out: n

}  // namespace bandqr

#endif
