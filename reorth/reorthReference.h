// SPDX-License-Identifier: BSD-3-Clause
//
// The functions of reorthogonalise.h as plain loops, one operation after
// another in the order it states: the oracle of its SIMD paths and threads,
// for the tests and the benchmarks.
#ifndef BANDQR_REORTH_REFERENCE_H
#define BANDQR_REORTH_REFERENCE_H

#include "reorthogonalise.h"

namespace bandqr {
namespace reference {

double dotProduct(const double* x, const double* y, std::size_t n);
double twoNorm(const double* x, std::size_t n);
void projectOut(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                const std::size_t* last, std::size_t blocks, double* h);
int reorthogonalise(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                    const std::size_t* last, std::size_t blocks, double normBefore, double* normAfter,
                    double* h);

}  // namespace reference
}  // namespace bandqr

#endif
