// SPDX-License-Identifier: BSD-3-Clause
#include "refine.h"

// Contraction off in the source too, as in rotation.h.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cfloat>
#include <cmath>
#include <limits>

namespace bandqr::detail {

namespace {

constexpr int maxRounds = 60;
constexpr double inf = std::numeric_limits<double>::infinity();

double valueOf(const RefinePoint& p)
{
    return std::isnan(p.f) ? inf : p.f;
}

// a before b: the smaller value, then the smaller x.
bool better(const RefinePoint& a, const RefinePoint& b)
{
    const double fa = valueOf(a), fb = valueOf(b);
    return fa < fb || (fa == fb && a.x < b.x);
}

// Candidate x strictly inside (lo, hi) and not yet among count of them.
void addCandidate(double x, double lo, double hi, double* list, std::ptrdiff_t& count,
                  std::ptrdiff_t capacity)
{
    if (!(x > lo && x < hi) || count >= capacity) {
        return;
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (list[i] == x) {
            return;
        }
    }
    list[count++] = x;
}

// Points graded around v inside (lo, hi): v +- w*4^-i, i = 1, 2, ...
void addGraded(double v, double lo, double hi, std::ptrdiff_t pairs, double* list, std::ptrdiff_t& count,
               std::ptrdiff_t capacity)
{
    const double room = std::fmin(v - lo, hi - v);
    double w = room;
    for (std::ptrdiff_t i = 0; i < pairs; ++i) {
        w /= 4.0;
        addCandidate(v - w, lo, hi, list, count, capacity);
        addCandidate(v + w, lo, hi, list, count, capacity);
    }
}

void addSpread(double lo, double hi, std::ptrdiff_t points, double* list, std::ptrdiff_t& count,
               std::ptrdiff_t capacity)
{
    for (std::ptrdiff_t i = 1; i <= points; ++i) {
        addCandidate(lo + (hi - lo) * (static_cast<double>(i) / static_cast<double>(points + 1)), lo, hi,
                     list, count, capacity);
    }
}

// The vertex of the parabola through three points, or b.x where there is
// none inside the bracket.
double vertexOf(const RefinePoint& a, const RefinePoint& b, const RefinePoint& c)
{
    const double fa = a.f, fb = b.f, fc = c.f;
    if (!(std::isfinite(fa) && std::isfinite(fb) && std::isfinite(fc))) {
        return b.x;
    }
    const double p = b.x - a.x, q = b.x - c.x;
    const double numerator = p * p * (fb - fc) - q * q * (fb - fa);
    const double denominator = p * (fb - fc) - q * (fb - fa);
    if (!(denominator != 0.0)) {
        return b.x;
    }
    const double v = b.x - 0.5 * numerator / denominator;
    return v > a.x && v < c.x ? v : b.x;
}

// Sorts count points by x (insertion: a round has few).
void sortByX(RefinePoint* p, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 1; i < count; ++i) {
        const RefinePoint key = p[i];
        std::ptrdiff_t j = i - 1;
        while (j >= 0 && p[j].x > key.x) {
            p[j + 1] = p[j];
            --j;
        }
        p[j + 1] = key;
    }
}

}  // namespace

std::size_t refineWorkSize(std::ptrdiff_t batch)
{
    // The candidates' x, and the round's points (three ends and the batch).
    return static_cast<std::size_t>(batch) +
           (static_cast<std::size_t>(batch) + 3) * (sizeof(RefinePoint) / sizeof(double) + 1);
}

int minimiseBracketed(RefinePoint a, RefinePoint b, RefinePoint c, double tolerance, double noise,
                      std::ptrdiff_t batch, const RefineEvaluator& evaluator, RefineOutcome& outcome,
                      double* work)
{
    double* x = work;
    auto* points = reinterpret_cast<RefinePoint*>(work + batch);
    outcome.rounds = 0;
    // The window the batch is spread over: the whole bracket at first;
    // after a round whose best lay inside its window (the function near its
    // parabola there), a sixteenth of the new bracket around the parabola's
    // vertex; after one whose best lay on its window's edge (the minimum
    // just beyond), four times that window, around the best.
    bool zoom = false;
    double half = 0.0;
    while (outcome.rounds < maxRounds) {
        if (c.x - a.x <= tolerance) {
            break;
        }
        const double fb = valueOf(b);
        const double rounding = noise * std::fabs(fb);
        if (std::isfinite(fb) && valueOf(a) - fb <= rounding && valueOf(c) - fb <= rounding) {
            break;
        }
        double lo = a.x, hi = c.x;
        if (outcome.rounds == 0) {
            // The grid's three points: a window of a quarter of the bracket
            // around their parabola's vertex, where it has one inside.
            const double v = vertexOf(a, b, c);
            if (v != b.x) {
                half = (c.x - a.x) / 8.0;
                lo = std::fmax(a.x, v - half);
                hi = std::fmin(c.x, v + half);
            }
        } else {
            const double centre = zoom ? vertexOf(a, b, c) : b.x;
            half = zoom ? (c.x - a.x) / 64.0 : 4.0 * half;
            lo = std::fmax(a.x, centre - half);
            hi = std::fmin(c.x, centre + half);
        }
        std::ptrdiff_t count = 0;
        addSpread(lo, hi, batch, x, count, batch);
        std::ptrdiff_t kept = 0;
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            if (x[i] != b.x && x[i] > a.x && x[i] < c.x) {
                x[kept++] = x[i];
            }
        }
        if (kept == 0) {
            break;  // no double strictly inside: the bracket is as narrow as it gets
        }
        if (evaluator.evaluate(evaluator.context, kept, x, points + 3) != 0) {
            return -1;
        }
        ++outcome.rounds;
        points[0] = a;
        points[1] = b;
        points[2] = c;
        const std::ptrdiff_t total = kept + 3;
        sortByX(points, total);
        // The best inside the bracket (f(b) is not above the ends' values,
        // so the ends need not be candidates).
        std::ptrdiff_t best = 1;
        for (std::ptrdiff_t i = 2; i < total - 1; ++i) {
            if (better(points[i], points[best])) {
                best = i;
            }
        }
        // Inside the window: both neighbours are points it spread.
        zoom = points[best - 1].x >= lo && points[best + 1].x <= hi && points[best - 1].x > a.x &&
               points[best + 1].x < c.x;
        if (outcome.rounds == 1 && lo == a.x && hi == c.x) {
            half = (hi - lo) / 2.0;
        }
        a = points[best - 1];
        b = points[best];
        c = points[best + 1];
    }
    outcome.best = b;
    return 0;
}

int findRoot(RefinePoint lo, RefinePoint hi, std::ptrdiff_t batch, const RefineEvaluator& evaluator,
             RefineOutcome& outcome, double* work)
{
    double* x = work;
    auto* points = reinterpret_cast<RefinePoint*>(work + batch);
    outcome.rounds = 0;
    RefinePoint best = std::fabs(lo.f) <= std::fabs(hi.f) ? lo : hi;
    while (outcome.rounds < maxRounds && best.f != 0.0) {
        if (hi.x - lo.x <= 4 * DBL_EPSILON * std::fmax(1.0, std::fabs(best.x))) {
            break;
        }
        double newton = best.x - best.f / best.slope;
        if (!(newton > lo.x && newton < hi.x)) {
            newton = 0.5 * (lo.x + hi.x);
        }
        std::ptrdiff_t count = 0;
        addCandidate(newton, lo.x, hi.x, x, count, batch);
        const std::ptrdiff_t spread = batch / 4;
        addGraded(newton, lo.x, hi.x, (batch - spread - 1) / 2, x, count, batch - spread);
        addSpread(lo.x, hi.x, spread, x, count, batch);
        if (count == 0) {
            break;
        }
        if (evaluator.evaluate(evaluator.context, count, x, points + 2) != 0) {
            return -1;
        }
        ++outcome.rounds;
        points[0] = lo;
        points[1] = hi;
        const std::ptrdiff_t total = count + 2;
        sortByX(points, total);
        // The last point below the target and the first at or above it; a
        // point of rho exactly the target ends the search.
        std::ptrdiff_t below = 0;
        for (std::ptrdiff_t i = 0; i < total; ++i) {
            if (points[i].f < 0.0) {
                below = i;
            }
            if (std::fabs(points[i].f) < std::fabs(best.f) ||
                (std::fabs(points[i].f) == std::fabs(best.f) && points[i].x < best.x)) {
                best = points[i];
            }
        }
        lo = points[below];
        hi = points[below + 1 < total ? below + 1 : below];
    }
    outcome.best = best;
    return 0;
}

}  // namespace bandqr::detail
