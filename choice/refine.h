// SPDX-License-Identifier: BSD-3-Clause
//
// The refinements of a grid's choice, in x = log(mu), each round a batch of
// mu evaluated at once (the sweep's lanes cost the same for one mu as for a
// lane's worth).  Internal to the choice.
//
// minimise: a bracket [a, c] around b with f(b) <= f(a), f(c) (NaN counts as
// +Inf).  Each round spreads the batch evenly over the bracket, or, where
// the last round's best lay inside the points it spread (so the function
// is near its parabola there), over a window of a sixteenth of the bracket
// around the vertex of the parabola through (a, b, c); the bracket becomes
// the two evaluated points next to the best value (ties: the smaller x).
// So a round shrinks the bracket by at least (batch + 1)/2, and by some
// eight times more once the parabola holds.  It ends when the bracket is at
// most `tolerance` wide, when both ends' values are within `noise` of the
// best's, relative (the function is flat to its rounding there), or after
// 60 rounds.
//
// root: f increasing, f(lo) < 0 < f(hi), with its derivative df/dx known at
// each point.  Each round evaluates the Newton point from the point of the
// smaller |f| (the midpoint where Newton leaves the bracket), points graded
// around it and a few spread evenly; the bracket becomes the evaluated
// pair around the sign change.  It ends at f = 0, when the bracket is at
// most 4*eps*max(1, |x|) wide, or after 60 rounds; the answer is the point
// of the smallest |f|.
#ifndef BANDQR_CHOICE_REFINE_H
#define BANDQR_CHOICE_REFINE_H

#include <cstddef>

namespace bandqr::detail {

// The points evaluated so far: x, f and, for the root, df/dx; `index` is the
// caller's handle of each (where its values are kept).
struct RefinePoint {
    double x;
    double f;
    double slope;
    std::ptrdiff_t index;
};

// Evaluates mu = exp(x[0..count)) and returns their points in out (index set).
// Returns 0, or -1 if the evaluation failed (threads).
struct RefineEvaluator {
    void* context;
    int (*evaluate)(void* context, std::ptrdiff_t count, const double* x, RefinePoint* out);
};

struct RefineOutcome {
    RefinePoint best;
    int rounds;
};

// Scratch for a batch of `batch` points: doubles.
std::size_t refineWorkSize(std::ptrdiff_t batch);

int minimiseBracketed(RefinePoint a, RefinePoint b, RefinePoint c, double tolerance, double noise,
                      std::ptrdiff_t batch, const RefineEvaluator& evaluator, RefineOutcome& outcome,
                      double* work);

int findRoot(RefinePoint lo, RefinePoint hi, std::ptrdiff_t batch, const RefineEvaluator& evaluator,
             RefineOutcome& outcome, double* work);

}  // namespace bandqr::detail

#endif
