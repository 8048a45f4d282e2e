// SPDX-License-Identifier: BSD-3-Clause
//
// substLower: forward substitution, y[i] = (b[i] - delta[i-1]*y[i-1]) / gamma[i].
#include "subst.h"

namespace bandqr {

void substLower(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b, double* y)
{
    y[0] = b[0] / gamma[0];
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        y[i] = (b[i] - delta[i - 1] * y[i - 1]) / gamma[i];
    }
}

}  // namespace bandqr
