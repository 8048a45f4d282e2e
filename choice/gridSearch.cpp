// SPDX-License-Identifier: BSD-3-Clause
//
// The grid searched as a hybrid run's steps search it (choose.h,
// ChoiceSearch::follow): GCV's rules by branch and bound on the grid's
// points, the discrepancy's bracket by bisection.
#include <algorithm>
#include <cmath>

#include "chooser.h"

namespace bandqr {
namespace detail {

// GCV's rules on the grid by branch and bound (choose.h, ChoiceSearch).
int searchGcv(Chooser& c, const double* gridMu, std::ptrdiff_t P)
{
    const double w = c.terms.weight;
    const std::ptrdiff_t step = coarseStep(P);
    double* indices = indexList(c.layout, c.list);
    std::ptrdiff_t count = 0;
    auto add = [&](std::ptrdiff_t i) {
        if (i >= 0 && i < P && !evaluated(c, i)) {
            for (std::ptrdiff_t k = 0; k < count; ++k) {
                if (indices[k] == static_cast<double>(i)) {
                    return;
                }
            }
            indices[count++] = static_cast<double>(i);
        }
    };
    indices[count++] = -1.0;  // mu = 0, with the first batch
    for (std::ptrdiff_t i = 0; i < P; i += step) {
        add(i);
    }
    add(P - 1);
    if (c.settings->previous > 0.0) {
        const double previous = std::log(std::ldexp(c.settings->previous, -c.problem.gammaExponent));
        const double first = std::log(gridMu[0]), last = std::log(gridMu[P - 1]);
        const double at = (previous - first) / (last - first) * static_cast<double>(P - 1);
        if (at > -1.0 && at < static_cast<double>(P)) {
            const auto near = static_cast<std::ptrdiff_t>(std::floor(at));
            for (std::ptrdiff_t i = near; i <= near + 1; ++i) {
                add(i);
            }
        }
    }
    const double margin = 1.0 - 1e-13;
    while (count > 0) {
        if (evaluateGridPoints(c, gridMu, indices, count) != 0) {
            return -1;
        }
        count = 0;
        // The best so far, then the intervals whose bound does not exceed it.
        double best = inf;
        std::ptrdiff_t bestAt = -1;
        for (std::ptrdiff_t i = 0; i < P; ++i) {
            const double g = c.store.gcv[2 + i];
            if (evaluated(c, i) && g < best) {
                best = g;
                bestAt = i;
            }
        }
        if (bestAt >= 0) {
            add(bestAt - 1);
            add(bestAt + 1);
        }
        std::ptrdiff_t intervals = 0;
        double* open = intervalList(c.layout, P, c.list);  // left ends of the intervals to search
        std::ptrdiff_t left = -1;
        for (std::ptrdiff_t i = 0; i < P; ++i) {
            if (!evaluated(c, i)) {
                continue;
            }
            if (left >= 0 && i - left >= 2) {
                const double denominator = bandqr::gcvDenominator(
                    c.terms.rows, w, c.problem.rows, c.terms.nullity, c.store.residualTrace[2 + i]);
                const double bound = denominator > 0.0 ? bandqr::gcvValue(c.store.rho[2 + left], denominator)
                                                       : inf;
                if (denominator > 0.0 && !(bound * margin > best)) {
                    open[intervals++] = static_cast<double>(left);
                }
            }
            left = i;
        }
        if (intervals == 0) {
            continue;
        }
        const std::ptrdiff_t each = std::max<std::ptrdiff_t>(1, (c.layout.batch - count) / intervals);
        for (std::ptrdiff_t k = 0; k < intervals; ++k) {
            const auto from = static_cast<std::ptrdiff_t>(open[k]);
            std::ptrdiff_t to = from + 1;
            while (!evaluated(c, to)) {
                ++to;
            }
            const std::ptrdiff_t inside = to - from - 1;
            const std::ptrdiff_t take = std::min(each, inside);
            for (std::ptrdiff_t q = 1; q <= take; ++q) {
                add(from + (q * (inside + 1)) / (take + 1));
            }
        }
    }
    return 0;
}

// The discrepancy's bracket on the grid by bisection: rho is monotone.
int searchDiscrepancy(Chooser& c, const double* gridMu, std::ptrdiff_t P)
{
    double* indices = indexList(c.layout, c.list);
    std::ptrdiff_t lo = 0, hi = P - 1;  // evaluate the ends first
    std::ptrdiff_t count = 0;
    indices[count++] = -1.0;  // mu = 0, with the first batch
    indices[count++] = 0.0;
    indices[count++] = static_cast<double>(P - 1);
    const std::ptrdiff_t step = coarseStep(P);
    for (std::ptrdiff_t i = step; i < P - 1; i += step) {
        indices[count++] = static_cast<double>(i);
    }
    const double target = c.terms.target;
    while (count > 0) {
        if (evaluateGridPoints(c, gridMu, indices, count) != 0) {
            return -1;
        }
        count = 0;
        // lo: the last evaluated point with rho <= target (or none: -1); hi
        // the next evaluated point.
        lo = -1;
        for (std::ptrdiff_t i = 0; i < P; ++i) {
            if (evaluated(c, i) && c.store.rho[2 + i] <= target) {
                lo = i;
            }
        }
        if (lo < 0 || lo == P - 1) {
            break;
        }
        hi = lo + 1;
        while (!evaluated(c, hi)) {
            ++hi;
        }
        const std::ptrdiff_t inside = hi - lo - 1;
        const std::ptrdiff_t take = std::min(c.layout.batch, inside);
        for (std::ptrdiff_t q = 1; q <= take; ++q) {
            indices[count++] = static_cast<double>(lo + (q * (inside + 1)) / (take + 1));
        }
    }
    return 0;
}

}  // namespace detail
}  // namespace bandqr
