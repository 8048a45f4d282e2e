// SPDX-License-Identifier: BSD-3-Clause
//
// The flag that says a rule's function hardly tells one mu from another
// (choose.h, "Flat"): the rule's values on the grid's coarse points (every
// coarseStep(points)-th point and the last) lie within 1% of the best value
// of every grid point evaluated (|v - best| <= |best|/100) over more than
// half of those points.  Against the coarse points' own best, a narrow
// minimum between them would make a level function look flat.  Internal to
// the choice; a pure function over the grid's arrays.
#ifndef BANDQR_CHOICE_FLATNESS_H
#define BANDQR_CHOICE_FLATNESS_H

#include <cstddef>

namespace bandqr {
namespace detail {

bool gridIsFlat(std::ptrdiff_t points,     // P >= 1
                const double* mu,          // in: P, NaN where the point was not evaluated
                const double* objective);  // in: P, the rule's objective (NaN or Inf: no value)

}  // namespace detail
}  // namespace bandqr

#endif
