// SPDX-License-Identifier: BSD-3-Clause
//
// What the parts of a choice of mu share (choose.h), internal to the choice:
// the work layout, the store of evaluated points, and the chooser that
// carries them through the grid's search (gridSearch.cpp), the pick
// (lcurvePick.cpp), its refinement (refineChoice.cpp), the flags
// (flatness.h) and the messages (choiceMessages.cpp); chooseMu.cpp runs
// them in turn.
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
#ifndef BANDQR_CHOICE_CHOOSER_H
#define BANDQR_CHOICE_CHOOSER_H

#include <cmath>
#include <cstddef>
#include <limits>

#include "choose.h"
#include "curveFormulas.h"
#include "evaluate.h"
#include "refine.h"

namespace bandqr {
namespace detail {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr ChoicePoint missing{notANumber, notANumber, notANumber, notANumber, notANumber,
                              notANumber, notANumber, notANumber, notANumber};
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int storeFields = 11;
constexpr int refineRounds = 60;             // refine.h's limit
constexpr std::ptrdiff_t beyondSteps = 208;  // steps of 100 beyond the grid, in batches

// The refinement's batch: 16 mu, a lane's worth, for n below 2^14; 32 up to
// 2^15 and 64 beyond, where a thread of 16 mu has its 2^18 column-mu pairs
// of work and more lanes per round save rounds.  It depends on n alone,
// never on the threads, so that no answer does: threads only share it out.
std::ptrdiff_t refineBatch(std::ptrdiff_t n);

struct Layout {
    std::ptrdiff_t capacity;  // store entries
    std::ptrdiff_t tail;      // first entry of the tail
    std::ptrdiff_t batch;     // the refinement's batch
    std::ptrdiff_t largest;   // the most mu of one sweep call
    int threads;              // the most threads of one sweep call
};

Layout layoutOf(std::ptrdiff_t n, std::ptrdiff_t points, int requested);

// The lists' doubles, and where each list begins.
std::size_t listSize(const Layout& l, std::ptrdiff_t points);
double* indexList(const Layout& l, double* list);
double* intervalList(const Layout& l, std::ptrdiff_t points, double* list);
double* gridList(const Layout& l, std::ptrdiff_t points, double* list);

// The store's arrays in work (storeFields of capacity entries each), and
// one entry copied to another.
Values storeIn(double* work, std::ptrdiff_t capacity);
void copyEntry(const Values& v, std::ptrdiff_t from, std::ptrdiff_t to);

struct Chooser {
    const ChoiceSettings* settings;
    ScaledProblem problem;
    RuleTerms terms;
    Layout layout;
    Values store;
    std::ptrdiff_t stored;  // entries in use after the grid's
    double* sweepWork;
    double* refineWork;
    double* weightWork;
    double* list;             // grid indices, points + batch doubles
    double speedFloor = 0.0;  // the L-curve's: slower points are no candidates
    bool refining = false;    // in the refinement, every point counts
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
        return bandqr::lcurveSlope(store.mu[i], store.rho[i], store.dEta2[i]);
    }

    RefinePoint pointAt(std::ptrdiff_t i) const
    {
        return RefinePoint{std::log(store.mu[i]), objectiveAt(i), logSlope(i), i};
    }
};

// The refinement's evaluations (refine.h's RefineEvaluator): appended to
// the store.
int evaluateForRefinement(void* context, std::ptrdiff_t count, const double* x, RefinePoint* out);

// Grid points by index into their places, through the tail; index -1 is
// mu = 0.
int evaluateGridPoints(Chooser& c, const double* gridMu, const double* indices, std::ptrdiff_t count);

inline bool evaluated(const Chooser& c, std::ptrdiff_t i)
{
    return !std::isnan(c.store.mu[2 + i]);
}

// The point at store entry i, scaled back.
ChoicePoint pointOf(const Chooser& c, std::ptrdiff_t i);

// The grid's values scaled back into grid (NaN where not evaluated).
void writeGrid(const Chooser& c, std::ptrdiff_t P, const double* gridMu, const ChoiceGrid& grid);

// The grid searched as a hybrid step follows it (choose.h, ChoiceSearch):
// GCV's rules by branch and bound, the discrepancy's bracket by bisection.
int searchGcv(Chooser& c, const double* gridMu, std::ptrdiff_t P);
int searchDiscrepancy(Chooser& c, const double* gridMu, std::ptrdiff_t P);

// The L-curve's candidates: finite, and moving at 1/100 of the fastest.
void setSpeedFloor(Chooser& c, std::ptrdiff_t P);

// The grid's pick: the smallest objective, or for the L-curve the smallest
// interior local minimum of the candidates' sequence where there is one;
// -1 where no point has a finite value.
std::ptrdiff_t pickOnGrid(const Chooser& c, std::ptrdiff_t P);

// The pick refined: the discrepancy's root (bracketed on the grid or beyond
// it, then safeguarded Newton), or the extremum's bracketing search; chosen
// is the store entry of the answer.  Return 0, or -1 where the sweep's
// threads could not start.
int chooseDiscrepancy(Chooser& c, std::ptrdiff_t P, ChoiceResult& result, std::ptrdiff_t& chosen);
int chooseExtremum(Chooser& c, std::ptrdiff_t P, ChoiceResult& result, std::ptrdiff_t& chosen);

// A choice that cannot be made: the failure and its message
// (choiceMessages.cpp).  B or b zero; the target outside [rho(0),
// ||b||); no finite value of the rule on the grid [low, high]; a range
// [low, high] beyond B's scale.  The values are in the data's scale.
void fail(ChoiceResult& result, ChoiceFailure failure);
void failTargetOutside(ChoiceResult& result, double target, double rho0, double bNorm);
void failNoFiniteValue(ChoiceResult& result, double low, double high);
void failRangeBeyondScale(ChoiceResult& result, double low, double high);

// The choice on one grid (chooseMu.cpp).
int chooseOnGrid(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                 const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work);

}  // namespace detail
}  // namespace bandqr

#endif
