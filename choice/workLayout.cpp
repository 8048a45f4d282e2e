// SPDX-License-Identifier: BSD-3-Clause
//
// The choice's work layout and its store of evaluated points (chooser.h):
// where each part of the buffer lies, how a batch lands in the store, and
// the store's entries scaled back to the data's scale.
#include <algorithm>
#include <cmath>

#include "chooser.h"
#include "scaledProblem.h"
#include "weight.h"

namespace bandqr {
namespace detail {

std::ptrdiff_t refineBatch(std::ptrdiff_t n)
{
    constexpr std::ptrdiff_t lane = 16;
    // Batches are whole multiples of 16 points and grow with n: n = 20000 gives 32, n = 40000
    // gives 64.
    return n < 16384 ? lane : n < 32768 ? 2 * lane : 4 * lane;
}

Layout layoutOf(std::ptrdiff_t n, std::ptrdiff_t points, int requested)
{
    Layout l;
    l.batch = refineBatch(n);
    l.largest = std::max<std::ptrdiff_t>({points + 2, l.batch, beyondSteps});
    l.threads = choiceThreads(n, l.largest, requested);
    // Entry 0 holds mu = 0 and grid point i sits at 2 + i; the refinement rounds and the
    // beyondSteps entries have room after the grid. From tail on lies scratch space for one
    // largest batch, so with 100 points and a batch of 16 the tail starts at 102 + 16*refineRounds
    // + beyondSteps.
    l.tail = 2 + points + refineRounds * l.batch + beyondSteps;
    l.capacity = l.tail + l.largest;
    return l;
}

std::size_t listSize(const Layout& l, std::ptrdiff_t points)
{
    // Two lists of mu values of length largest, then the indices (points + batch), the intervals
    // (points) and the grid (points). The three accessors below must keep to this order and these
    // lengths.
    return static_cast<std::size_t>(2 * l.largest + 3 * points + l.batch);
}

double* indexList(const Layout& l, double* list)
{
    return list + 2 * l.largest;
}

double* intervalList(const Layout& l, std::ptrdiff_t points, double* list)
{
    return indexList(l, list) + points + l.batch;
}

double* gridList(const Layout& l, std::ptrdiff_t points, double* list)
{
    return intervalList(l, points, list) + points;
}

Values storeIn(double* work, std::ptrdiff_t capacity)
{
    double* f[storeFields];
    for (int i = 0; i < storeFields; ++i) {
        f[i] = work + i * capacity;
    }
    // Each field is a contiguous array of capacity doubles, field i starting at i*capacity. The
    // order here must match the member order of Values.
    return Values{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

void copyEntry(const Values& v, std::ptrdiff_t from, std::ptrdiff_t to)
{
    // A field left out of this list would not reach the grid's places when evaluateGridPoints
    // copies entries out of the tail.
    double* const fields[storeFields] = {v.mu,  v.rho,       v.eta,   v.trace, v.residualTrace, v.dEta2,
                                         v.gcv, v.curvature, v.speed, v.value, v.objective};
    for (double* f : fields) {
        f[to] = f[from];
    }
}

// The refinement's evaluations: appended to the store.
int evaluateForRefinement(void* context, std::ptrdiff_t count, const double* x, RefinePoint* out)
{
    auto& c = *static_cast<Chooser*>(context);
    if (c.stored + count > c.layout.tail) {
        return -2;  // cannot happen: the store holds every round
    }
    double* mu = c.list;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        // The refinement works in x = log(mu), so its points are turned back into mu here.
        mu[j] = std::exp(x[j]);
    }
    const std::ptrdiff_t at = c.stored;
    if (c.evaluateAt(count, mu, at) != 0) {
        return -1;
    }
    // The count advances only after a successful evaluation, so a failed batch leaves no entries
    // counted as stored.
    c.stored += count;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        out[j] = c.pointAt(at + j);
        // The caller's own x is kept, since the logarithm of exp(x) need not round back to the
        // same double.
        out[j].x = x[j];
    }
    return 0;
}

// Grid points by index into their places, through the tail; index -1 is
// mu = 0.
int evaluateGridPoints(Chooser& c, const double* gridMu, const double* indices, std::ptrdiff_t count)
{
    // The second mu list is used, which leaves the first, filled by evaluateForRefinement,
    // untouched.
    double* mu = c.list + c.layout.largest;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        const auto index = static_cast<std::ptrdiff_t>(indices[j]);
        mu[j] = index < 0 ? 0.0 : gridMu[index];
    }
    // The batch fills consecutive entries while the grid places may be scattered, so it lands in
    // the tail and is copied out below. Indices -1, 4 and 9 go from tail, tail + 1 and tail + 2 to
    // entries 0, 6 and 11.
    if (c.evaluateAt(count, mu, c.layout.tail) != 0) {
        return -1;
    }
    ++c.gridBatches;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        const auto index = static_cast<std::ptrdiff_t>(indices[j]);
        copyEntry(c.store, c.layout.tail + j, index < 0 ? 0 : 2 + index);
    }
    return 0;
}

// The point at store entry i, scaled back.
ChoicePoint pointOf(const Chooser& c, std::ptrdiff_t i)
{
    const int eB = c.problem.gammaExponent, eb = c.problem.rhsExponent;
    const Values& s = c.store;
    ChoicePoint p;
    p.mu = std::ldexp(s.mu[i], eB);
    p.rho = std::ldexp(s.rho[i], eb);
    p.eta = std::ldexp(s.eta[i], eb - eB);
    p.trace = s.trace[i];
    p.residualTrace = s.residualTrace[i];
    // dEta2 scales as eta^2/mu, so its exponent is 2*(eb - eB) - eB. With eB = 3 and eb = 1, eta
    // is multiplied by 2^-2 and dEta2 by 2^-7.
    p.dEta2 = std::ldexp(s.dEta2[i], 2 * eb - 3 * eB);
    p.gcv = std::ldexp(s.gcv[i], 2 * eb);
    p.curvature = s.curvature[i];
    // The value takes the scale of what the rule measures: that of rho^2 for the two GCV rules,
    // that of rho for the discrepancy, and none for the others.
    switch (c.terms.rule) {
    case ChoiceRule::gcv:
    case ChoiceRule::wgcv: p.value = p.gcv; break;
    case ChoiceRule::discrepancy: p.value = std::ldexp(s.value[i], eb); break;
    default: p.value = s.value[i]; break;
    }
    return p;
}

void writeGrid(const Chooser& c, std::ptrdiff_t P, const double* gridMu, const ChoiceGrid& grid)
{
    for (std::ptrdiff_t i = 0; i < P; ++i) {
        ChoicePoint p;
        if (evaluated(c, i)) {
            p = pointOf(c, 2 + i);
        } else {
            // A grid point that was not evaluated still reports its mu, so the mu column is
            // complete.
            p = missing;
            p.mu = std::ldexp(gridMu[i], c.problem.gammaExponent);
        }
        double* const to[] = {grid.mu,  grid.rho,       grid.eta,  grid.trace, grid.residualTrace,
                              grid.gcv, grid.curvature, grid.value};
        // The entries must stand in the same order as in to, since they are paired by position; a
        // null output array is skipped.
        const double from[] = {p.mu, p.rho, p.eta, p.trace, p.residualTrace, p.gcv, p.curvature, p.value};
        for (int f = 0; f < 8; ++f) {
            if (to[f] != nullptr) {
                to[f][i] = from[f];
            }
        }
    }
}

}  // namespace detail
}  // namespace bandqr

namespace bandqr {

std::size_t chooseWorkSize(bool lower, std::ptrdiff_t n, std::ptrdiff_t points, int threads, ChoiceRule rule)
{
    using namespace detail;
    const Layout l = layoutOf(n, points, threads);
    // Only the form and n are set, as there are no data yet when the size is asked for.
    const ScaledProblem shape{lower, n, nullptr, nullptr, nullptr, 0, 0, 0.0, 0.0};
    return scaledProblemSize(n) + static_cast<std::size_t>(n) +
           static_cast<std::size_t>(storeFields) * static_cast<std::size_t>(l.capacity) +
           evaluateWorkSize(shape, l.largest, l.threads, rule == ChoiceRule::optimal) +
           refineWorkSize(l.batch) + weightWorkSize(n) + listSize(l, points);
}

}  // namespace bandqr
