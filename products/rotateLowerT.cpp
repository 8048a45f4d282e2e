// SPDX-License-Identifier: BSD-3-Clause
//
// rotateLowerT: y = Q'*x for the lower rotation table.
#include "products.h"

#include "applyTable.h"

namespace bandqr {
using namespace detail;

void rotateLowerT(std::ptrdiff_t n, const double* Q, const double* x, double* y)
{
    applyTableT(n, 2 * n, 2 * n + 1, Q, x, y, lowerPair);
}

}  // namespace bandqr
