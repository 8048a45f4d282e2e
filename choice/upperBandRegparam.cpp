// SPDX-License-Identifier: BSD-3-Clause
//
// [mu, info] = upperBandRegparam(gamma, delta, b, rule, options):
// the choice of mu for B upper bidiagonal n-by-n.
#include "choose.h"
#include "gateway.h"
#include "regparamGateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::regparamGateway("upperBandRegparam", bandqr::detail::upperFamily, bandqr::chooseUpper,
                                    nlhs, plhs, nrhs, prhs);
}
