// SPDX-License-Identifier: BSD-3-Clause

#include "substGateway.h"

#include "gateway.h"

namespace bandqr::detail {

void substGateway(const char* module, SubstKernel kernel, int nlhs, mxArray* plhs[], int nrhs,
                  const mxArray* prhs[])
{
    if (!countsOk(module, nlhs, nrhs, 3, 1)) {
        return;
    }
    // B is square: delta has n - 1 entries.
    const std::ptrdiff_t n = bidiagonalSize(prhs[0], prhs[1], 0, deltaSquareMessage);
    if (n == 0) {
        return;
    }
    if (rowCount(prhs[2]) != n || columnCount(prhs[2]) != 1) {
        raiseError("b must be an n-by-1 matrix.");
        return;
    }
    if (!realDoubleOk(prhs[2], "b")) {
        return;
    }

    plhs[0] = createMatrix(n, 1);
    const double* gamma = dataOf(prhs[0]);
    const double* delta = n > 1 ? dataOf(prhs[1]) : nullptr;
    const double* b = dataOf(prhs[2]);
    kernel(n, gamma, delta, b, dataOf(plhs[0]));
}

}  // namespace bandqr::detail
