// SPDX-License-Identifier: BSD-3-Clause
//
// The gateway both sweep modules run:
//   [Y, rho, eta, trace, dEta2, residualTrace] =
//       f(gamma, delta, b, mu, solutions, threads)
#ifndef BANDQR_TIKHONOV_GATEWAY_H
#define BANDQR_TIKHONOV_GATEWAY_H

#include "family.h"
#include "mex.h"
#include "solveMany.h"

namespace bandqr::detail {

using SolveManyKernel = int (*)(std::ptrdiff_t, const double*, const double*, const double*, std::ptrdiff_t,
                                const double*, std::ptrdiff_t, const std::ptrdiff_t*, const SweepOutputs&,
                                int, double*);

// Checks, in order: the counts (six in, five or six out), gamma, delta, b,
// mu, solutions, threads; then creates the outputs and the work buffer and
// calls the kernel once.  A thread that cannot start is an error too; every
// failure happens before anything is handed back, and the host frees what
// the call made.
void tikhonovGateway(const char* module, const Family& family, SolveManyKernel kernel, int nlhs,
                     mxArray* plhs[], int nrhs, const mxArray* prhs[]);

}  // namespace bandqr::detail

#endif
