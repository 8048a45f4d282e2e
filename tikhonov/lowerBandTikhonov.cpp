// SPDX-License-Identifier: BSD-3-Clause
//
// [Y, rho, eta, trace, dEta2, residualTrace] =
//     lowerBandTikhonov(gamma, delta, b, mu, solutions, threads):
// Tikhonov solutions and their norms for many mu, B lower bidiagonal
// (n+1)-by-n.
#include "gateway.h"
#include "solveMany.h"
#include "tikhonovGateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::tikhonovGateway("lowerBandTikhonov", bandqr::detail::lowerFamily, bandqr::solveManyLower,
                                    nlhs, plhs, nrhs, prhs);
}
