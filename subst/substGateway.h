// SPDX-License-Identifier: BSD-3-Clause
//
// The gateway that both substitution modules run: y = f(gamma, delta, b).
#ifndef BANDQR_SUBST_GATEWAY_H
#define BANDQR_SUBST_GATEWAY_H

#include <cstddef>

#include "mex.h"

namespace bandqr::detail {

using SubstKernel = void (*)(std::ptrdiff_t, const double*, const double*, const double*, double*);

// Checks, in order: the counts (three in, one out), gamma, delta (n-1
// entries, examined only when n > 1), b; creates y and calls the kernel once.
void substGateway(const char* module, SubstKernel kernel, int nlhs, mxArray* plhs[], int nrhs,
                  const mxArray* prhs[]);

}  // namespace bandqr::detail

#endif
