// SPDX-License-Identifier: BSD-3-Clause
//
// [mu, info] = lowerBandRegparam(gamma, delta, b, rule, options)
// [mu, info, row] = lowerBandRegparam(gamma, delta, b, rule, options, history):
// the choice of mu for B lower bidiagonal (n+1)-by-n, and a step of a hybrid run.
#include "choose.h"
#include "gateway.h"
#include "regparamGateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::regparamGateway("lowerBandRegparam", bandqr::detail::lowerFamily, bandqr::chooseLower,
                                    nlhs, plhs, nrhs, prhs);
}
