// SPDX-License-Identifier: BSD-3-Clause
//
// The grid's pick by the rule: the smallest objective, and for the
// L-curve the candidates (points where the curve moves) and the largest of
// the curvature's interior local maxima among them.
#include <cmath>

#include "chooser.h"

namespace bandqr {
namespace detail {

// The L-curve's candidates: finite, and moving at 1/100 of the fastest.
void setSpeedFloor(Chooser& c, std::ptrdiff_t P)
{
    double fastest = 0.0;
    for (std::ptrdiff_t i = 0; i < P; ++i) {
        const double s = c.store.speed[2 + i];
        if (std::isfinite(s) && std::isfinite(c.store.curvature[2 + i]) && s > fastest) {
            fastest = s;
        }
    }
    c.speedFloor = fastest / 100.0;
}

// The grid's pick: the smallest objective, or for the L-curve the smallest
// interior local minimum of the candidates' sequence where there is one.
std::ptrdiff_t pickOnGrid(const Chooser& c, std::ptrdiff_t P)
{
    std::ptrdiff_t best = -1;
    double bestValue = inf;
    for (std::ptrdiff_t i = 0; i < P; ++i) {
        const double v = c.objectiveAt(2 + i);
        if (evaluated(c, i) && v < bestValue) {
            bestValue = v;
            best = i;
        }
    }
    if (c.terms.rule != ChoiceRule::lcurve || best < 0) {
        return best;
    }
    // Interior local minima of v over the candidates in grid order.
    std::ptrdiff_t previous = -1, current = -1;
    std::ptrdiff_t local = -1;
    double localValue = inf;
    for (std::ptrdiff_t i = 0; i <= P; ++i) {
        const bool candidate = i < P && std::isfinite(c.objectiveAt(2 + i));
        if (!candidate && i < P) {
            continue;
        }
        if (previous >= 0 && current >= 0 && i < P) {
            const double vp = c.objectiveAt(2 + previous), vc = c.objectiveAt(2 + current),
                         vn = c.objectiveAt(2 + i);
            if (vc < vp && vc <= vn && vc < localValue) {
                localValue = vc;
                local = current;
            }
        }
        previous = current;
        current = i;
    }
    return local >= 0 ? local : best;
}

}  // namespace detail
}  // namespace bandqr
