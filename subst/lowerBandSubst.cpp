// SPDX-License-Identifier: BSD-3-Clause
//
// y = lowerBandSubst(gamma, delta, b): solves B*y = b for a lower bidiagonal B.
#include "gateway.h"
#include "subst.h"
#include "substGateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::substGateway("lowerBandSubst", bandqr::substLower, nlhs, plhs, nrhs, prhs);
}
