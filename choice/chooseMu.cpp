// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of mu (choose.h): the scaled problem, the grid and its
// search, the pick and its refinement, the flags, and the answer scaled
// back; the L-curve on a range beyond the data's; omega of the adaptive
// weight.  The parts are in chooser.h.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "choose.h"
#include "chooser.h"
#include "evaluate.h"
#include "flatness.h"
#include "scaledProblem.h"
#include "weight.h"

namespace bandqr {

using namespace detail;

int adaptiveOmega(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                  double rows, double nullity, int threads, double& omega, double& sigmaMin, double* work)
{
    double largestB, largestRhs;
    const ScaledProblem p = scaleProblem(lower, n, gamma, delta, b, work, largestB, largestRhs);
    double* cursor = work + scaledProblemSize(n);
    double* scratch = cursor;
    cursor += weightWorkSize(n);
    omega = std::numeric_limits<double>::quiet_NaN();
    const double sigma = largestB > 0.0 && largestRhs > 0.0 ? smallestSingularValue(p, scratch) : 0.0;
    sigmaMin = std::ldexp(sigma, p.gammaExponent);
    if (!(sigma > 0.0)) {
        return 0;
    }
    double* f = cursor;
    cursor += storeFields;
    const Values v{f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7, f + 8, f + 9, f + 10};
    const RuleTerms terms{ChoiceRule::gcv, rows, 1.0, nullity, 0.0, nullptr, 0.0, 0.0};
    if (evaluate(p, terms, 1, &sigma, v, 0, threads, cursor) != 0) {
        return -1;
    }
    omega = adaptiveWeight(p, sigma, v.rho[0], v.trace[0], v.dEta2[0], rows, nullity, scratch);
    return 0;
}

int chooseMu(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
             const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work)
{
    // The L-curve on a range reaching beyond the data's, [eps*s, s] with s
    // = max|gamma| + max|delta| >= ||B|| (the default grid): beyond s every
    // filter factor is below 1/2 and the curve runs straight to (||b||, 0)
    // (eta ~ mu^-2), below eps*s it stalls at the least-squares solution;
    // neither end has a corner, and a coarse grid over both (100 points
    // over 600 decades) may leave the corner between two points.  So the
    // corner is sought over the part of the range within [eps*s, s], on a
    // grid as dense as the range's or the default grid's, whichever is
    // denser, of at most the range's points (the default grid itself where
    // the range holds all of it and has 100 points or more);
    // the grid's values are the range's own, index the range's point
    // nearest the choice.  Where that part has no corner either (its choice
    // on an end of [eps*s, s] that is not the range's), the range's own
    // choice stands if it lies on the range's edge, else the part's, on
    // its edge and flagged so.
    if (settings.rule == ChoiceRule::lcurve && settings.rangeLow > 0.0) {
        double largestGamma = 0.0, largestDelta = 0.0;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            largestGamma = std::max(largestGamma, std::fabs(gamma[i]));
        }
        for (std::ptrdiff_t i = 0; i < n - 1 + (lower ? 1 : 0); ++i) {
            largestDelta = std::max(largestDelta, std::fabs(delta[i]));
        }
        const double high = largestGamma + largestDelta, low = DBL_EPSILON * high;
        ChoiceSettings within = settings;
        within.rangeLow = std::max(settings.rangeLow, low);
        within.rangeHigh = std::min(settings.rangeHigh, high);
        // (each ratio of ends as a difference of logarithms: 1e300/1e-300
        // overflows)
        const double part = std::log(within.rangeHigh) - std::log(within.rangeLow);
        const double points = std::max(
            std::ceil(static_cast<double>(settings.points) * part /
                      (std::log(settings.rangeHigh) - std::log(settings.rangeLow))),
            std::ceil(static_cast<double>(ChoiceSettings{}.points) * part /
                      (std::log(high) - std::log(low))));
        // (no more points than the range's: the work is sized for those; a
        // B whose norm is zero or not finite gives no part, and no count)
        within.points = std::isfinite(points)
                            ? static_cast<std::ptrdiff_t>(
                                  std::min(std::max(points, 3.0), static_cast<double>(settings.points)))
                            : settings.points;
        if ((settings.rangeLow < low || settings.rangeHigh > high) && within.rangeLow < within.rangeHigh &&
            std::isfinite(high)) {
            if (chooseOnGrid(lower, n, gamma, delta, b, settings, grid, result, work) != 0) {
                return -1;
            }
            if (result.failure != ChoiceFailure::none) {
                return 0;
            }
            const ChoiceResult plain = result;
            const ChoiceGrid none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
            if (chooseOnGrid(lower, n, gamma, delta, b, within, none, result, work) != 0) {
                return -1;
            }
            // On an end of [eps*s, s] that is not the range's own, the part
            // within has no corner either: the range's own choice stands
            // where it lies on the range's edge too; else this one, flagged
            // as on the edge.
            const bool cutEnd = result.edge && ((result.index == 0 && within.rangeLow > settings.rangeLow) ||
                                                (result.index == within.points - 1 &&
                                                 within.rangeHigh < settings.rangeHigh));
            if (result.failure != ChoiceFailure::none || (cutEnd && plain.edge)) {
                result = plain;
                return 0;
            }
            {
                const double logLow = std::log(settings.rangeLow), logHigh = std::log(settings.rangeHigh);
                const double at = (std::log(result.chosen.mu) - logLow) / (logHigh - logLow);
                const double P = static_cast<double>(settings.points - 1);
                result.index = static_cast<std::ptrdiff_t>(std::min(P, std::max(0.0, std::round(at * P))));
            }
            return 0;
        }
    }
    return chooseOnGrid(lower, n, gamma, delta, b, settings, grid, result, work);
}

}  // namespace bandqr

namespace bandqr {
namespace detail {

int chooseOnGrid(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                 const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work)
{
    result = ChoiceResult{};
    result.chosen = missing;
    result.weight = settings.weight;
    result.omega = notANumber;
    result.sigmaMin = notANumber;
    result.rho0 = notANumber;
    result.bNorm = notANumber;
    result.index = -1;
    result.how = ChoiceHow::grid;
    result.failure = ChoiceFailure::none;
    result.message[0] = '\0';
    const std::ptrdiff_t P = settings.points;
    // The grid's outputs NaN until written: a fixed mu and a failure before
    // the grid write none.
    double* const outputs[] = {grid.mu,  grid.rho,       grid.eta,  grid.trace, grid.residualTrace,
                               grid.gcv, grid.curvature, grid.value};
    for (double* column : outputs) {
        if (column != nullptr) {
            std::fill(column, column + P, notANumber);
        }
    }
    const bool adaptive = settings.rule == ChoiceRule::wgcv && !(settings.weight > 0.0);
    double weight = settings.weight > 0.0 ? settings.weight : 1.0;
    if (adaptive) {
        const double rows = settings.rows > 0.0 ? settings.rows : static_cast<double>(n + (lower ? 1 : 0));
        if (adaptiveOmega(lower, n, gamma, delta, b, rows, settings.nullity, settings.threads, result.omega,
                          result.sigmaMin, work) != 0) {
            return -1;
        }
        weight = result.omega > 0.0 ? std::min(1.0, result.omega) : 1.0;
    }

    Chooser c;
    c.settings = &settings;
    c.layout = layoutOf(n, P, settings.threads);
    double largestB, largestRhs;
    c.problem = scaleProblem(lower, n, gamma, delta, b, work, largestB, largestRhs);
    double* cursor = work + scaledProblemSize(n);
    double* xtrue = cursor;
    cursor += n;
    c.store = storeIn(cursor, c.layout.capacity);
    cursor += storeFields * c.layout.capacity;
    const ScaledProblem shape{lower, n, nullptr, nullptr, nullptr, 0, 0, 0.0, 0.0};
    c.sweepWork = cursor;
    cursor += evaluateWorkSize(shape, c.layout.largest, c.layout.threads,
                               settings.rule == ChoiceRule::optimal);
    c.refineWork = cursor;
    cursor += refineWorkSize(c.layout.batch);
    c.weightWork = cursor;
    cursor += weightWorkSize(n);
    c.list = cursor;
    c.stored = 2 + P;
    for (std::ptrdiff_t i = 0; i < c.layout.tail; ++i) {
        c.store.mu[i] = notANumber;
    }
    if (largestB == 0.0) {
        fail(result, ChoiceFailure::zeroB);
        return 0;
    }
    if (largestRhs == 0.0) {
        fail(result, ChoiceFailure::zeroRhs);
        return 0;
    }
    const int eB = c.problem.gammaExponent, eb = c.problem.rhsExponent;

    RuleTerms& terms = c.terms;
    terms.rule = settings.rule;
    terms.rows = settings.rows > 0.0 ? settings.rows : c.problem.rows;
    terms.weight = weight;
    terms.nullity = settings.nullity;
    terms.target = std::ldexp(settings.target, -eb);
    terms.xtrue = nullptr;
    terms.outside = 0.0;
    terms.xtrueNorm = notANumber;
    if (settings.rule == ChoiceRule::optimal) {
        double norm2 = 0.0;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            xtrue[i] = std::ldexp(settings.xtrue[i], eB - eb);
            norm2 += xtrue[i] * xtrue[i];
        }
        terms.xtrue = xtrue;
        terms.outside = std::ldexp(settings.outside, 2 * (eB - eb));
        terms.xtrueNorm = std::sqrt(norm2 + terms.outside);
    }

    result.bNorm = std::ldexp(c.problem.bNorm, eb);
    result.weight = terms.weight;
    if (settings.rule == ChoiceRule::fixed) {
        // mu = 0, and the mu given.
        const double first[2] = {0.0, std::ldexp(settings.mu, -eB)};
        if (c.evaluateAt(2, first, 0) != 0) {
            return -1;
        }
        result.rho0 = std::ldexp(c.store.rho[0], eb);
        result.how = ChoiceHow::fixed;
        result.chosen = pointOf(c, 1);
        return 0;
    }

    // The grid, in the scaled problem.
    double* gridMu = gridList(c.layout, P, c.list);
    double low, high;
    if (settings.rangeLow > 0.0) {
        // A range's ends are held within 2^-1000 and 2^1000 of B's scale: an
        // end beyond the doubles there (1e-300 against a B of norm 1e30)
        // would make the grid 0 or Inf and its rule NaN.
        low = std::max(std::ldexp(settings.rangeLow, -eB), 0x1p-1000);
        high = std::min(std::ldexp(settings.rangeHigh, -eB), 0x1p+1000);
        if (!(low < high)) {
            failRangeBeyondScale(result, settings.rangeLow, settings.rangeHigh);
            return 0;
        }
    } else {
        double largestGamma = 0.0, largestDelta = 0.0;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            largestGamma = std::max(largestGamma, std::fabs(c.problem.gamma[i]));
        }
        for (std::ptrdiff_t i = 0; i < n - 1 + (lower ? 1 : 0); ++i) {
            largestDelta = std::max(largestDelta, std::fabs(c.problem.delta[i]));
        }
        high = largestGamma + largestDelta;
        low = DBL_EPSILON * high;
    }
    const double logLow = std::log(low), logHigh = std::log(high);
    for (std::ptrdiff_t i = 0; i < P; ++i) {
        gridMu[i] = std::exp(logLow +
                             (logHigh - logLow) * (static_cast<double>(i) / static_cast<double>(P - 1)));
    }
    gridMu[0] = low;
    gridMu[P - 1] = high;

    const bool follow = settings.search == ChoiceSearch::follow;
    int status = 0;
    if (follow && (settings.rule == ChoiceRule::gcv || settings.rule == ChoiceRule::wgcv)) {
        status = searchGcv(c, gridMu, P);
    } else if (follow && settings.rule == ChoiceRule::discrepancy) {
        status = searchDiscrepancy(c, gridMu, P);
    } else {
        // mu = 0 (twice: slot 1 is the weight's, unused here) and the grid,
        // in one sweep.
        double* mu = c.list;
        mu[0] = 0.0;
        mu[1] = 0.0;
        std::copy(gridMu, gridMu + P, mu + 2);
        status = c.evaluateAt(P + 2, mu, 0);
        c.gridBatches = 1;
    }
    if (status != 0) {
        return -1;
    }
    result.rho0 = std::ldexp(c.store.rho[0], eb);
    if (settings.rule == ChoiceRule::lcurve) {
        setSpeedFloor(c, P);
    }

    std::ptrdiff_t chosen = -1;
    status = settings.rule == ChoiceRule::discrepancy ? chooseDiscrepancy(c, P, result, chosen)
                                                      : chooseExtremum(c, P, result, chosen);
    if (status != 0) {
        return -1;
    }
    result.evaluations = c.evaluations;
    result.gridBatches = c.gridBatches;
    writeGrid(c, P, gridMu, grid);
    if (result.failure != ChoiceFailure::none) {
        return 0;
    }
    result.flat = settings.rule != ChoiceRule::discrepancy &&
                  gridIsFlat(P, c.store.mu + 2, c.store.objective + 2);
    result.chosen = pointOf(c, chosen);
    return 0;
}

}  // namespace detail
}  // namespace bandqr
