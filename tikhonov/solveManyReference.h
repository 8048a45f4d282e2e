// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep in plain scalar code, one mu at a time: the test oracle of the
// SIMD paths, which must match it bit for bit.  Arguments as for
// solveManyUpper/solveManyLower (solveMany.h); it allocates its own scratch
// and runs on the calling thread.
#ifndef BANDQR_SOLVE_MANY_REFERENCE_H
#define BANDQR_SOLVE_MANY_REFERENCE_H

#include <cstddef>

#include "solveMany.h"

namespace bandqr::detail {

void solveManyReference(bool lower,  // B lower (n+1)-by-n, else upper
                        std::ptrdiff_t n,
                        const double* gamma,  // in: n
                        const double* delta,  // in: n-1 (upper) or n (lower)
                        const double* b,      // in: n or n+1
                        std::ptrdiff_t k,
                        const double* mu,  // in: k
                        std::ptrdiff_t solutions,
                        const std::ptrdiff_t* which,  // in: solutions indices into mu
                        const SweepOutputs& out);

}  // namespace bandqr::detail

#endif
