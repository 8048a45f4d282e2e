// SPDX-License-Identifier: BSD-3-Clause
//
// y = lowerBandRotate(Q, x): y = Q*x for a lower rotation table.
#include "gateway.h"
#include "productGateway.h"
#include "products.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::productGateway("lowerBandRotate", bandqr::detail::lowerFamily, bandqr::rotateLower, nlhs,
                                   plhs, nrhs, prhs);
}
