// SPDX-License-Identifier: BSD-3-Clause
//
// [Y, rho, eta, trace, dEta2, residualTrace] =
//     upperBandTikhonov(gamma, delta, b, mu, solutions, threads):
// Tikhonov solutions and their norms for many mu, B upper bidiagonal n-by-n.
#include "gateway.h"
#include "solveMany.h"
#include "tikhonovGateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::tikhonovGateway("upperBandTikhonov", bandqr::detail::upperFamily, bandqr::solveManyUpper,
                                    nlhs, plhs, nrhs, prhs);
}
