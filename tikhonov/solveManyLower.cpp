// SPDX-License-Identifier: BSD-3-Clause
//
// solveManyLower: the sweep for a lower bidiagonal (n+1)-by-n B.
#include "solveMany.h"
#include "sweepDriver.h"

namespace bandqr {
using namespace detail;

int solveManyLower(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                   std::ptrdiff_t k, const double* mu, std::ptrdiff_t solutions, const std::ptrdiff_t* which,
                   const SweepOutputs& out, int threads, double* work)
{
    return sweepOnPath(sweepPath(), true, n, gamma, delta, b, k, mu, solutions, which, out, threads, work);
}

}  // namespace bandqr
