// SPDX-License-Identifier: BSD-3-Clause
//
// [Q, g, d] = lowerBandFactor(gamma, delta, mu): [B; mu*I] = Q*[R; 0] for an
// (n+1)-by-n lower bidiagonal B; Q is the 2n-by-2 rotation table.
#include "factor.h"
#include "factorGateway.h"
#include "gateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::factorGateway("lowerBandFactor", bandqr::detail::lowerFamily, bandqr::factorLower, nlhs,
                                  plhs, nrhs, prhs);
}
