// What the many-mu kernels share: a sweep on a given SIMD path, the
// finishing of each mu's values from its batch's sums, and the cores the
// process may use.  Internal to the sweep; the public interface is
// solveMany.h.
#ifndef BANDQR_SWEEP_DRIVER_H
#define BANDQR_SWEEP_DRIVER_H

#include <cstddef>

#include "batch.h"
#include "solveMany.h"

// solveManyUpper (lower false) or solveManyLower (lower true) on the path.
int sweepOnPath(const SweepPath& path, bool lower, std::ptrdiff_t n, const double* gamma,
                const double* delta, const double* b, std::ptrdiff_t k, const double* mu,
                std::ptrdiff_t solutions, const std::ptrdiff_t* which, const SweepOutputs& out,
                int threads, double* work);

// The outputs of lane `lane` of a batch that has run, for mu index j:
// square roots of the sums, each summed again scaled by a power of two from
// what the batch left in its buffer where the plain sum overflowed or may
// have lost digits to underflow; then dEta2, t(mu) and m - t(mu).
void finishLane(const BatchTask& task, std::ptrdiff_t lanes, std::ptrdiff_t lane,
                std::ptrdiff_t j, const SweepOutputs& out);

// The cores this process may run on (at least 1).
int usableCores();

#endif
