// SPDX-License-Identifier: BSD-3-Clause
//
// y = upperBandRotate(Q, x): y = Q*x for an upper rotation table.
#include "gateway.h"
#include "productGateway.h"
#include "products.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::productGateway("upperBandRotate", bandqr::detail::upperFamily, bandqr::rotateUpper, nlhs,
                                   plhs, nrhs, prhs);
}
