// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of mu: the grid, its pick by the rule, the refinement, the
// flags, in the scaled problem (scaledProblem.h), and the answer scaled back.
//
// Work buffer, in doubles: the scaled copies of B and b and of the true
// solution; the store of evaluated points (one array per quantity: the mu
// = 0 point at 0, the weight's point at 1, grid point i at 2 + i, then the
// points of the refinement, then a tail where scattered grid points are
// evaluated before they go to their places); the sweep's work; the
// refinement's and the weight's scratch; the lists (listSize): the mu of a
// batch (largest), the mu of grid points evaluated by index (largest), the
// indices (points + batch), the intervals to search (points), the grid's mu
// (points).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "batch.h"
#include "choose.h"
#include "evaluate.h"
#include "refine.h"
#include "scaledProblem.h"
#include "solveMany.h"
#include "weight.h"

namespace bandqr {
using namespace detail;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr ChoicePoint missing{notANumber, notANumber, notANumber, notANumber, notANumber,
                              notANumber, notANumber, notANumber, notANumber};
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int storeFields = 11;
constexpr int refineRounds = 60;     // refine.h's limit
constexpr std::ptrdiff_t beyondSteps = 208;  // steps of 100 beyond the grid, in batches

// The refinement's batch: 16 mu, a lane's worth, for n below 2^14; 32 up to
// 2^15 and 64 beyond, where a thread of 16 mu has its 2^18 column-mu pairs
// of work and more lanes per round save rounds.  It depends on n alone,
// never on the threads, so that no answer does: threads only share it out.
std::ptrdiff_t refineBatch(std::ptrdiff_t n)
{
    constexpr std::ptrdiff_t lane = 16;
    return n < 16384 ? lane : n < 32768 ? 2 * lane : 4 * lane;
}

struct Layout {
    std::ptrdiff_t capacity;  // store entries
    std::ptrdiff_t tail;      // first entry of the tail
    std::ptrdiff_t batch;     // the refinement's batch
    std::ptrdiff_t largest;   // the most mu of one sweep call
    int threads;              // the most threads of one sweep call
};

Layout layoutOf(std::ptrdiff_t n, std::ptrdiff_t points, int requested)
{
    Layout l;
    l.batch = refineBatch(n);
    l.largest = std::max<std::ptrdiff_t>({points + 2, l.batch, beyondSteps});
    l.threads = choiceThreads(n, l.largest, requested);
    l.tail = 2 + points + refineRounds * l.batch + beyondSteps;
    l.capacity = l.tail + l.largest;
    return l;
}

std::size_t listSize(const Layout& l, std::ptrdiff_t points)
{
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
    return Values{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

void copyEntry(const Values& v, std::ptrdiff_t from, std::ptrdiff_t to)
{
    double* const fields[storeFields] = {v.mu, v.rho, v.eta, v.trace, v.residualTrace, v.dEta2,
                                         v.gcv, v.curvature, v.speed, v.value, v.objective};
    for (double* f : fields) {
        f[to] = f[from];
    }
}

struct Chooser {
    const ChoiceSettings* settings;
    ScaledProblem problem;
    RuleTerms terms;
    Layout layout;
    Values store;
    std::ptrdiff_t stored;       // entries in use after the grid's
    double* sweepWork;
    double* refineWork;
    double* weightWork;
    double* list;                // grid indices, points + batch doubles
    double speedFloor = 0.0;     // the L-curve's: slower points are no candidates
    bool refining = false;       // in the refinement, every point counts
    int evaluations = 0;
    int gridBatches = 0;

    int evaluateAt(std::ptrdiff_t count, const double* mu, std::ptrdiff_t at)
    {
        return evaluate(problem, terms, count, mu, store, at, settings->threads, sweepWork);
    }

    // The rule's value as the search compares it: NaN where not a candidate.
    double objectiveAt(std::ptrdiff_t i) const
    {
        if (terms.rule == ChoiceRule::lcurve && !refining && !(store.speed[i] >= speedFloor)) {
            return notANumber;
        }
        return store.objective[i];
    }

    // d(log rho)/d(log mu) = -mu^3*dEta2/(2*rho^2).
    double logSlope(std::ptrdiff_t i) const
    {
        const double mu = store.mu[i];
        const double a = -mu * store.dEta2[i] / 2.0;
        const double ratio = mu / store.rho[i];
        return a * (ratio * ratio);
    }

    RefinePoint pointAt(std::ptrdiff_t i) const
    {
        return RefinePoint{std::log(store.mu[i]), objectiveAt(i), logSlope(i), i};
    }
};

// The refinement's evaluations: appended to the store.
int evaluateForRefinement(void* context, std::ptrdiff_t count, const double* x, RefinePoint* out)
{
    auto& c = *static_cast<Chooser*>(context);
    if (c.stored + count > c.layout.tail) {
        return -2;  // cannot happen: the store holds every round
    }
    double* mu = c.list;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        mu[j] = std::exp(x[j]);
    }
    const std::ptrdiff_t at = c.stored;
    if (c.evaluateAt(count, mu, at) != 0) {
        return -1;
    }
    c.stored += count;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        out[j] = c.pointAt(at + j);
        out[j].x = x[j];
    }
    return 0;
}

// Grid points by index into their places, through the tail; index -1 is
// mu = 0.
int evaluateGridPoints(Chooser& c, const double* gridMu, const double* indices, std::ptrdiff_t count)
{
    double* mu = c.list + c.layout.largest;
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        const auto index = static_cast<std::ptrdiff_t>(indices[j]);
        mu[j] = index < 0 ? 0.0 : gridMu[index];
    }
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

bool evaluated(const Chooser& c, std::ptrdiff_t i)
{
    return !std::isnan(c.store.mu[2 + i]);
}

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
                const double denominator =
                    ((c.terms.rows - w * c.problem.rows) - c.terms.nullity) + w * c.store.residualTrace[2 + i];
                const double rho = c.store.rho[2 + left];
                const double bound = denominator > 0.0 ? (rho * rho) / (denominator * denominator) : inf;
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

// Fewest digits (at least 6) with which every pair of different values of
// v prints differently; then each printed into its text.
void printApart(const double* v, int count, char texts[][32])
{
    int digits = 6;
    for (; digits < 17; ++digits) {
        bool apart = true;
        for (int i = 0; i < count && apart; ++i) {
            for (int j = i + 1; j < count && apart; ++j) {
                char a[32], b[32];
                std::snprintf(a, sizeof a, "%.*g", digits, v[i]);
                std::snprintf(b, sizeof b, "%.*g", digits, v[j]);
                apart = v[i] == v[j] || std::strcmp(a, b) != 0;
            }
        }
        if (apart) {
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        std::snprintf(texts[i], 32, "%.*g", digits, v[i]);
    }
}

void fail(ChoiceResult& result, ChoiceFailure failure)
{
    result.failure = failure;
    switch (failure) {
    case ChoiceFailure::zeroB:
        std::snprintf(result.message, sizeof result.message,
                      "gamma and delta are all zero: B = 0 gives y = 0 for every mu, so no mu can be chosen.");
        break;
    case ChoiceFailure::zeroRhs:
        std::snprintf(result.message, sizeof result.message,
                      "b is zero: y = 0 for every mu, so no mu can be chosen.");
        break;
    default:
        break;
    }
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
    p.dEta2 = std::ldexp(s.dEta2[i], 2 * eb - 3 * eB);
    p.gcv = std::ldexp(s.gcv[i], 2 * eb);
    p.curvature = s.curvature[i];
    switch (c.terms.rule) {
    case ChoiceRule::gcv:
    case ChoiceRule::wgcv:
        p.value = p.gcv;
        break;
    case ChoiceRule::discrepancy:
        p.value = std::ldexp(s.value[i], eb);
        break;
    default:
        p.value = s.value[i];
        break;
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
            p = missing;
            p.mu = std::ldexp(gridMu[i], c.problem.gammaExponent);
        }
        double* const to[] = {grid.mu, grid.rho, grid.eta, grid.trace, grid.residualTrace,
                              grid.gcv, grid.curvature, grid.value};
        const double from[] = {p.mu, p.rho, p.eta, p.trace, p.residualTrace, p.gcv, p.curvature, p.value};
        for (int f = 0; f < 8; ++f) {
            if (to[f] != nullptr) {
                to[f][i] = from[f];
            }
        }
    }
}

// Flat: within 1% of the best over more than half the coarse points, the
// best being that of every grid point evaluated (the coarse points alone
// may all miss a narrow minimum and look level).
bool flatOnGrid(const Chooser& c, std::ptrdiff_t P)
{
    if (c.terms.rule == ChoiceRule::discrepancy) {
        return false;
    }
    const std::ptrdiff_t step = coarseStep(P);
    double best = inf;
    for (std::ptrdiff_t i = 0; i < P; ++i) {
        const double v = c.store.objective[2 + i];
        if (evaluated(c, i) && std::isfinite(v)) {
            best = std::min(best, v);
        }
    }
    auto visit = [&](auto use) {
        for (std::ptrdiff_t i = 0; i < P; i = (i == P - 1 ? P : std::min(i + step, P - 1))) {
            const double v = c.store.objective[2 + i];
            if (evaluated(c, i) && std::isfinite(v)) {
                use(v);
            }
        }
    };
    std::ptrdiff_t valid = 0, near = 0;
    visit([&](double v) {
        ++valid;
        near += std::fabs(v - best) <= 0.01 * std::fabs(best) ? 1 : 0;
    });
    return valid > 0 && 2 * near > valid;
}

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
            const double values[3] = {std::ldexp(target, c.problem.rhsExponent),
                                      std::ldexp(rho0, c.problem.rhsExponent),
                                      std::ldexp(bNorm, c.problem.rhsExponent)};
            char texts[3][32];
            printApart(values, 3, texts);
            result.failure = ChoiceFailure::targetOutside;
            std::snprintf(result.message, sizeof result.message,
                          "tau*noise = %s is outside [rho(0), norm(b)) = [%s, %s), the residual norms that a mu "
                          "attains; no mu meets the discrepancy principle.",
                          texts[0], texts[1], texts[2]);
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
        char texts[2][32];
        const double ends[2] = {std::ldexp(c.store.mu[2], c.problem.gammaExponent),
                                std::ldexp(c.store.mu[2 + P - 1], c.problem.gammaExponent)};
        printApart(ends, 2, texts);
        result.failure = ChoiceFailure::noFiniteValue;
        std::snprintf(result.message, sizeof result.message,
                      "no mu of the grid [%s, %s] gives a finite value of the rule; choose another range.",
                      texts[0], texts[1]);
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

}  // namespace

std::ptrdiff_t coarseStep(std::ptrdiff_t points)
{
    return std::max<std::ptrdiff_t>(1, (points - 1) / 11);
}

std::size_t chooseWorkSize(bool lower, std::ptrdiff_t n, std::ptrdiff_t points, int threads, ChoiceRule rule)
{
    const Layout l = layoutOf(n, points, threads);
    const ScaledProblem shape{lower, n, nullptr, nullptr, nullptr, 0, 0, 0.0, 0.0};
    return scaledProblemSize(n) + static_cast<std::size_t>(n) +
           static_cast<std::size_t>(storeFields) * static_cast<std::size_t>(l.capacity) +
           evaluateWorkSize(shape, l.largest, l.threads, rule == ChoiceRule::optimal) + refineWorkSize(l.batch) +
           weightWorkSize(n) +
           listSize(l, points);
}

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

const char* choiceHowText(ChoiceHow how)
{
    switch (how) {
    case ChoiceHow::fixed: return "mu given";
    case ChoiceHow::grid: return "grid";
    case ChoiceHow::refined: return "grid, refined by a bracketing search";
    case ChoiceHow::notImproved: return "grid (the bracketing search found nothing better)";
    case ChoiceHow::edge: return "edge of the grid (not refined)";
    case ChoiceHow::rootRefined: return "grid: the largest mu with rho <= tau*noise, refined by safeguarded Newton";
    case ChoiceHow::rootBeyond:
        return "beyond the grid: the largest mu tried with rho <= tau*noise, refined by safeguarded Newton";
    case ChoiceHow::rootExact: return "grid: rho = tau*noise exactly";
    case ChoiceHow::unattained: return "mu = 0: rho(0) is above tau*noise";
    case ChoiceHow::atZero: return "mu = 0: rho(0) is tau*noise";
    }
    return "";
}

namespace {

int chooseOnGrid(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                 const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work);

}  // namespace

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
        const double points =
            std::max(std::ceil(static_cast<double>(settings.points) * part /
                               (std::log(settings.rangeHigh) - std::log(settings.rangeLow))),
                     std::ceil(static_cast<double>(ChoiceSettings{}.points) * part / (std::log(high) - std::log(low))));
        // (no more points than the range's: the work is sized for those; a
        // B whose norm is zero or not finite gives no part, and no count)
        within.points = std::isfinite(points) ? static_cast<std::ptrdiff_t>(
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

namespace {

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
    double* const outputs[] = {grid.mu, grid.rho, grid.eta, grid.trace, grid.residualTrace,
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
    cursor += evaluateWorkSize(shape, c.layout.largest, c.layout.threads, settings.rule == ChoiceRule::optimal);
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
            char texts[2][32];
            const double ends[2] = {settings.rangeLow, settings.rangeHigh};
            printApart(ends, 2, texts);
            result.failure = ChoiceFailure::noFiniteValue;
            std::snprintf(result.message, sizeof result.message,
                          "the range [%s, %s] lies more than 2^1000 below or above B's scale; choose another range.",
                          texts[0], texts[1]);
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
        gridMu[i] = std::exp(logLow + (logHigh - logLow) * (static_cast<double>(i) / static_cast<double>(P - 1)));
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
    result.flat = flatOnGrid(c, P);
    result.chosen = pointOf(c, chosen);
    return 0;
}

}  // namespace

}  // namespace bandqr
