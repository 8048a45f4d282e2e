// SPDX-License-Identifier: BSD-3-Clause
//
// The gateway that both factor modules run: [Q, g, d] = f(gamma, delta, mu).
#ifndef BANDQR_FACTOR_GATEWAY_H
#define BANDQR_FACTOR_GATEWAY_H

#include <cstddef>

#include "family.h"
#include "mex.h"

namespace bandqr::detail {

using FactorKernel = void (*)(std::ptrdiff_t, const double*, const double*, double, double*, double*,
                              double*);

// Checks, in order: the counts (three in, three out), gamma, delta, mu; then
// creates Q, g and d and calls the kernel once.
void factorGateway(const char* module, const Family& family, FactorKernel kernel, int nlhs, mxArray* plhs[],
                   int nrhs, const mxArray* prhs[]);

}  // namespace bandqr::detail

#endif
