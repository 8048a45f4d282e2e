// SPDX-License-Identifier: BSD-3-Clause
//
// y = lowerBandRotateT(Q, x): y = Q'*x for a lower rotation table.
#include "gateway.h"
#include "productGateway.h"
#include "products.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::productGateway("lowerBandRotateT", bandqr::detail::lowerFamily, bandqr::rotateLowerT,
                                   nlhs, plhs, nrhs, prhs);
}
