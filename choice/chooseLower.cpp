// SPDX-License-Identifier: BSD-3-Clause
//
// chooseLower: the choice of mu for a lower (n+1)-by-n bidiagonal B.
#include "choose.h"

namespace bandqr {

int chooseLower(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work)
{
    return chooseMu(true, n, gamma, delta, b, settings, grid, result, work);
}

}  // namespace bandqr
