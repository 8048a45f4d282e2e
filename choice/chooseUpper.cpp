// SPDX-License-Identifier: BSD-3-Clause
//
// chooseUpper: the choice of mu for an upper n-by-n bidiagonal B.
#include "choose.h"

namespace bandqr {

int chooseUpper(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work)
{
    return chooseMu(false, n, gamma, delta, b, settings, grid, result, work);
}

}  // namespace bandqr
