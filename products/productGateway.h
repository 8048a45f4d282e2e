// SPDX-License-Identifier: BSD-3-Clause
//
// The gateway that all four product modules run: y = f(Q, x).
#ifndef BANDQR_PRODUCT_GATEWAY_H
#define BANDQR_PRODUCT_GATEWAY_H

#include <cstddef>

#include "family.h"
#include "mex.h"

namespace bandqr::detail {

using ProductKernel = void (*)(std::ptrdiff_t, const double*, const double*, double*);

// Checks, in order: the counts (two in, one out), then x, the second input,
// from whose row count n comes, then the table Q; creates y and calls the
// kernel once.
void productGateway(const char* module, const Family& family, ProductKernel kernel, int nlhs, mxArray* plhs[],
                    int nrhs, const mxArray* prhs[]);

}  // namespace bandqr::detail

#endif
