// SPDX-License-Identifier: BSD-3-Clause
//
// rotateUpper: y = Q*x for the upper rotation table.
#include "products.h"

#include "applyTable.h"

namespace bandqr {
using namespace detail;

void rotateUpper(std::ptrdiff_t n, const double* Q, const double* x, double* y)
{
    applyTable(n, 2 * n - 1, 2 * n, Q, x, y, upperPair);
}

}  // namespace bandqr
