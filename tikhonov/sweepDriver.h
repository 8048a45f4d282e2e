// SPDX-License-Identifier: BSD-3-Clause
//
// What the many-mu kernels share: a sweep on a given SIMD path, the
// finishing of each mu's values from its batch's sums, and the cores the
// process may use.  Internal to the sweep; the public interface is
// solveMany.h.
#ifndef BANDQR_SWEEP_DRIVER_H
#define BANDQR_SWEEP_DRIVER_H

#include <cstddef>

#include "batch.h"
#include "solveMany.h"

namespace bandqr::detail {

// solveManyUpper (lower false) or solveManyLower (lower true) on the path.
int sweepOnPath(const SweepPath& path, bool lower, std::ptrdiff_t n, const double* gamma, const double* delta,
                const double* b, std::ptrdiff_t k, const double* mu, std::ptrdiff_t solutions,
                const std::ptrdiff_t* which, const SweepOutputs& out, int threads, double* work);

// The outputs of lane `lane` of a batch, for mu index j, once its backward
// pass is over and its buffer still holds 1/g, d and y: rho (the residual's
// norm, capped by ||z2||, see dampedResidualNorm) and eta, the square roots
// of the sums, each summed again scaled by a power of two where the plain
// sum overflowed or may have lost digits to underflow (the residual and y
// from the buffer, z2 by the lane's forward pass run again alone in
// `scratch` on b scaled), t(mu) and m - t(mu).
void finishSolution(const BatchTask& task, std::ptrdiff_t lanes, std::ptrdiff_t lane, std::ptrdiff_t j,
                    const SweepOutputs& out, double* scratch);

// dEta2 of that lane once its w pass is over.  The buffer may hold the next
// batch by then: where the sum of the w_i^2 cannot be trusted, the lane's mu
// runs again alone in plain doubles in `scratch` (scratchSize(n) doubles), which
// gives the same bits, and ||w|| is summed again scaled from there.
void finishDerivative(const BatchTask& task, std::ptrdiff_t lane, std::ptrdiff_t j, const SweepOutputs& out,
                      double* scratch);

std::size_t scratchSize(std::ptrdiff_t n);

}  // namespace bandqr::detail

#endif
