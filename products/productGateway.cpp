// SPDX-License-Identifier: BSD-3-Clause

#include "productGateway.h"

#include "gateway.h"

namespace bandqr::detail {

void productGateway(const char* module, const Family& family, ProductKernel kernel, int nlhs, mxArray* plhs[],
                    int nrhs, const mxArray* prhs[])
{
    if (!countsOk(module, nlhs, nrhs, 2, 1)) {
        return;
    }
    const mxArray* Q = prhs[0];
    const mxArray* x = prhs[1];

    // x has 2n + extraRow rows; integer division truncates toward zero, so
    // an empty x gives n = 0 in both families.
    const std::ptrdiff_t rows = rowCount(x);
    const std::ptrdiff_t n = (rows - family.extraRow) / 2;
    const std::ptrdiff_t length = 2 * n + family.extraRow;
    if (rows != length || columnCount(x) != 1) {
        raiseError(family.xMessage);
        return;
    }
    if (!realDoubleOk(x, "x")) {
        return;
    }
    // For the upper family with n = 0 this asks for -1 rows, which no table has.
    if (rowCount(Q) != length - 1 || columnCount(Q) != 2) {
        raiseError(family.tableMessage);
        return;
    }
    if (!realDoubleOk(Q, "Q")) {
        return;
    }

    plhs[0] = createMatrix(length, 1);
    const double* table = dataOf(Q);
    const double* xData = dataOf(x);
    kernel(n, table, xData, dataOf(plhs[0]));
}

}  // namespace bandqr::detail
