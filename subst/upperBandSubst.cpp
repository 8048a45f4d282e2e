// SPDX-License-Identifier: BSD-3-Clause
//
// y = upperBandSubst(gamma, delta, b): solves B*y = b for an upper bidiagonal B.
#include "gateway.h"
#include "subst.h"
#include "substGateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::substGateway("upperBandSubst", bandqr::substUpper, nlhs, plhs, nrhs, prhs);
}
