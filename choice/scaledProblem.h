// SPDX-License-Identifier: BSD-3-Clause
//
// B and b scaled by powers of two for the choice: B so that its largest
// magnitude lies in [1/2, 1), b likewise.  The scaling is exact (short of
// entries that become subnormal), so every quantity of the scaled problem is
// that of the given one times a known power of two: mu and the singular
// values scale with B, rho with b, eta with b/B.  Internal to the choice.
#ifndef BANDQR_CHOICE_SCALED_PROBLEM_H
#define BANDQR_CHOICE_SCALED_PROBLEM_H

#include <cstddef>

#include "evaluate.h"

namespace bandqr::detail {

// Doubles of work for the copies.
std::size_t scaledProblemSize(std::ptrdiff_t n);

// The scaled copies in work; largestB and largestRhs (out) are max|entry|
// of B and of b before scaling, 0 for a zero B or b (whose exponents are
// then 0).
ScaledProblem scaleProblem(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta,
                           const double* b, double* work, double& largestB, double& largestRhs);

}  // namespace bandqr::detail

#endif
