// SPDX-License-Identifier: BSD-3-Clause
//
// [Q, g, d] = upperBandFactor(gamma, delta, mu): [B; mu*I] = Q*[R; 0] for an
// n-by-n upper bidiagonal B; Q is the (2n-1)-by-2 rotation table.
#include "factor.h"
#include "factorGateway.h"
#include "gateway.h"

extern "C" BANDQR_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    bandqr::detail::factorGateway("upperBandFactor", bandqr::detail::upperFamily, bandqr::factorUpper, nlhs,
                                  plhs, nrhs, prhs);
}
