// SPDX-License-Identifier: BSD-3-Clause
//
// The grid's flatness flag (flatness.h) and its coarse points.
#include "flatness.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "choose.h"

namespace bandqr {
namespace detail {

bool gridIsFlat(std::ptrdiff_t P, const double* mu, const double* objective)
{
    const std::ptrdiff_t step = coarseStep(P);
    auto counts = [&](std::ptrdiff_t i) { return !std::isnan(mu[i]) && std::isfinite(objective[i]); };
    double best = std::numeric_limits<double>::infinity();
    for (std::ptrdiff_t i = 0; i < P; ++i) {
        if (counts(i)) {
            best = std::min(best, objective[i]);
        }
    }
    std::ptrdiff_t valid = 0, near = 0;
    // Clamping to P - 1 makes the last point count even when step does not divide P - 1, and the
    // jump to P after it ends the loop. P = 30 gives step 2 and the points 0, 2, ..., 28, 29.
    for (std::ptrdiff_t i = 0; i < P; i = (i == P - 1 ? P : std::min(i + step, P - 1))) {
        if (counts(i)) {
            ++valid;
            near += std::fabs(objective[i] - best) <= 0.01 * std::fabs(best) ? 1 : 0;
        }
    }
    return valid > 0 && 2 * near > valid;
}

}  // namespace detail
}  // namespace bandqr

namespace bandqr {

std::ptrdiff_t coarseStep(std::ptrdiff_t points)
{
    // The floor of 1 keeps loops that advance by the step moving: 100 points give 9, fewer than 23
    // give 1.
    return std::max<std::ptrdiff_t>(1, (points - 1) / 11);
}

}  // namespace bandqr
