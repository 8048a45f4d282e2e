// SPDX-License-Identifier: BSD-3-Clause
//
// substUpper: back substitution, y[i] = (b[i] - delta[i]*y[i+1]) / gamma[i].
#include "subst.h"

namespace bandqr {

void substUpper(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b, double* y)
{
    y[n - 1] = b[n - 1] / gamma[n - 1];
    for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
        y[i] = (b[i] - delta[i] * y[i + 1]) / gamma[i];
    }
}

}  // namespace bandqr
