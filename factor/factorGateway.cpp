// SPDX-License-Identifier: BSD-3-Clause

#include "factorGateway.h"

#include "gateway.h"

namespace bandqr::detail {

void factorGateway(const char* module, const Family& family, FactorKernel kernel, int nlhs, mxArray* plhs[],
                   int nrhs, const mxArray* prhs[])
{
    if (!countsOk(module, nlhs, nrhs, 3, 3)) {
        return;
    }
    const std::ptrdiff_t n = bidiagonalSize(prhs[0], prhs[1], family.extraRow, family.deltaMessage);
    if (n == 0) {
        return;
    }
    if (rowCount(prhs[2]) != 1 || columnCount(prhs[2]) != 1) {
        raiseError("mu must be a scalar.");
        return;
    }
    if (!realDoubleOk(prhs[2], "mu")) {
        return;
    }

    // All inputs are real double arrays here, so n*8 bytes fit in memory and
    // none of these sizes can overflow.
    plhs[0] = createMatrix(2 * n + family.extraRow - 1, 2);
    plhs[1] = createMatrix(n, 1);
    plhs[2] = createMatrix(n - 1, 1);

    const double* gamma = dataOf(prhs[0]);
    // An unexamined delta (upper, n == 1) is not read at all.
    const double* delta = n - 1 + family.extraRow >= 1 ? dataOf(prhs[1]) : nullptr;
    const double mu = dataOf(prhs[2])[0];
    kernel(n, gamma, delta, mu, dataOf(plhs[0]), dataOf(plhs[1]), dataOf(plhs[2]));
}

}  // namespace bandqr::detail
