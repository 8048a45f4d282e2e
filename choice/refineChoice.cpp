// SPDX-License-Identifier: BSD-3-Clause
//
// The grid's pick refined (refine.h): the discrepancy's root, bracketed on
// the grid or by steps of a factor 100 beyond it, then safeguarded Newton;
// an interior extremum by the bracketing search between its neighbours; a
// pick on the grid's edge left as it is and flagged.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "chooser.h"

namespace bandqr {
namespace detail {

// Steps of a factor 100 beyond the grid from entry `from` (down or up),
// a batch at a time, until rho passes the target; the bracket's ends.
int stepBeyond(Chooser& c, std::ptrdiff_t from, bool down, std::ptrdiff_t& lo, std::ptrdiff_t& hi)
{
    const double target = c.terms.target;
    double mu = c.store.mu[from];
    std::ptrdiff_t last = from;
    double* steps = c.list;
    const std::ptrdiff_t each = std::min<std::ptrdiff_t>(c.layout.batch, 16);
    for (std::ptrdiff_t done = 0; done < 200;) {
        std::ptrdiff_t count = 0;
        while (count < each && done < 200) {
            const double next = down ? mu / 100.0 : mu * 100.0;
            if (down ? !(next > 1e4 * DBL_MIN) : !(next < DBL_MAX / 1e4)) {
                break;
            }
            mu = next;
            steps[count++] = mu;
            ++done;
        }
        if (count == 0) {
            break;
        }
        const std::ptrdiff_t at = c.stored;
        if (c.evaluateAt(count, steps, at) != 0) {
            return -1;
        }
        c.stored += count;
        ++c.evaluations;
        for (std::ptrdiff_t j = 0; j < count; ++j) {
            const bool passed = down ? c.store.rho[at + j] <= target : c.store.rho[at + j] > target;
            if (passed) {
                lo = down ? at + j : last;
                hi = down ? last : at + j;
                return 0;
            }
            last = at + j;
        }
    }
    // Not passed within the double range: the last point tried.
    lo = hi = last;
    return 0;
}

int chooseDiscrepancy(Chooser& c, std::ptrdiff_t P, ChoiceResult& result, std::ptrdiff_t& chosen)
{
    const double target = c.terms.target;
    const double rho0 = c.store.rho[0];
    const double bNorm = c.problem.bNorm;
    if (!(target >= rho0 && target < bNorm)) {
        if (c.settings->strict || !(target < bNorm)) {
            failTargetOutside(result, std::ldexp(target, c.problem.rhsExponent),
                              std::ldexp(rho0, c.problem.rhsExponent),
                              std::ldexp(bNorm, c.problem.rhsExponent));
            return 0;
        }
        result.unattained = true;
        result.how = ChoiceHow::unattained;
        chosen = 0;
        return 0;
    }
    if (target == rho0) {
        result.how = ChoiceHow::atZero;
        chosen = 0;
        return 0;
    }
    std::ptrdiff_t i = -1;
    for (std::ptrdiff_t k = 0; k < P; ++k) {
        if (evaluated(c, k) && c.store.rho[2 + k] <= target) {
            i = k;
        }
    }
    std::ptrdiff_t lo, hi;
    if (i < 0 || i == P - 1) {
        result.edge = true;
        if (stepBeyond(c, i < 0 ? 2 : 2 + P - 1, i < 0, lo, hi) != 0) {
            return -1;
        }
    } else {
        result.index = i;
        lo = 2 + i;
        hi = lo + 1;
        while (!evaluated(c, hi - 2)) {
            ++hi;
        }
    }
    chosen = lo;
    result.how = result.edge ? ChoiceHow::rootBeyond : ChoiceHow::rootRefined;
    if (c.store.rho[lo] == target) {
        result.how = ChoiceHow::rootExact;
        return 0;
    }
    if (!c.settings->refine) {
        result.how = ChoiceHow::grid;
        return 0;
    }
    if (!(c.store.rho[lo] < target && c.store.rho[hi] > target)) {
        return 0;
    }
    RefineOutcome outcome;
    const RefineEvaluator evaluator{&c, evaluateForRefinement};
    if (findRoot(c.pointAt(lo), c.pointAt(hi), c.layout.batch, evaluator, outcome, c.refineWork) != 0) {
        return -1;
    }
    c.evaluations += outcome.rounds;
    chosen = outcome.best.index;
    return 0;
}

int chooseExtremum(Chooser& c, std::ptrdiff_t P, ChoiceResult& result, std::ptrdiff_t& chosen)
{
    const std::ptrdiff_t i = pickOnGrid(c, P);
    if (i < 0) {
        failNoFiniteValue(result, std::ldexp(c.store.mu[2], c.problem.gammaExponent),
                          std::ldexp(c.store.mu[2 + P - 1], c.problem.gammaExponent));
        return 0;
    }
    result.index = i;
    chosen = 2 + i;
    if (i == 0 || i == P - 1) {
        result.edge = true;
        result.how = ChoiceHow::edge;
        return 0;
    }
    if (!c.settings->refine) {
        result.how = ChoiceHow::grid;
        return 0;
    }
    // The bracket: the candidates next to the pick (for the L-curve the
    // neighbouring points that the stall filter keeps, so that a corner
    // the filter left out between them is found; without one on a side,
    // the pick itself), inside which every point counts.
    std::ptrdiff_t left = i - 1, right = i + 1;
    if (c.terms.rule == ChoiceRule::lcurve) {
        while (left >= 0 && !std::isfinite(c.objectiveAt(2 + left))) {
            --left;
        }
        while (right < P && !std::isfinite(c.objectiveAt(2 + right))) {
            ++right;
        }
        left = left < 0 ? i : left;
        right = right >= P ? i : right;
    }
    const double picked = c.objectiveAt(chosen);
    c.refining = true;
    RefineOutcome outcome;
    const RefineEvaluator evaluator{&c, evaluateForRefinement};
    // The rounding of the rule's values: sums of n terms each (t, the
    // norms), so about (n + 4) units of rounding, eight times over.
    const double noise = 8.0 * static_cast<double>(c.problem.n + 4) * DBL_EPSILON;
    const int status = minimiseBracketed(c.pointAt(2 + left), c.pointAt(2 + i), c.pointAt(2 + right),
                                         c.settings->tolerance, noise, c.layout.batch, evaluator, outcome,
                                         c.refineWork);
    c.refining = false;
    if (status != 0) {
        return -1;
    }
    c.evaluations += outcome.rounds;
    if (outcome.best.index != chosen && outcome.best.f < picked) {
        chosen = outcome.best.index;
        result.how = ChoiceHow::refined;
    } else {
        result.how = ChoiceHow::notImproved;
    }
    return 0;
}

}  // namespace detail
}  // namespace bandqr
