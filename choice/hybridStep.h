// SPDX-License-Identifier: BSD-3-Clause
//
// One step of a hybrid run: after step j of Golub-Kahan bidiagonalisation of
// A from b, B_j lower (j+1)-by-j, the choice of mu_j on the projected problem
//
//     minimise ||B_j*y - [beta1; 0]||^2 + mu^2*||y||^2,
//
// the quantities of the step's solution x_j = V_j*y_j, and whether the run
// stops here.  The front end (m-code, Python) runs the bidiagonalisation and
// keeps the history, a row per step done; everything else is here, so that
// every front end stops where the others do.
//
// The choice (choose.h), with the grid searched as it follows the last
// step's mu (ChoiceSearch::follow), every step refined:
//   gcv      m = j + 1, the rows of B_j, unless rows are given;
//   modgcv   m = the rows of A (dataRows) unless rows are given;
//   wgcv     m as gcv; the weight the mean of min(1, omega_i), i = 1..j, of
//            every step's B_i (weight.h; an omega that is NaN or not
//            positive counts as 1), unless a weight is given;
//   discrepancy  mu_j = 0 where rho_j(0) is above tau*noise (unattained);
//   lcurve, optimal, fixed  as choose.h.
//
// With a null-space component (general form, nullity > 0), its degrees of
// freedom come off the rows of A and off rows given, not off the projected
// count j + 1: the projected right-hand side lies outside A*null(L) already.
//
// Per step: G_j = rho_j^2/(m - nullity - t_j(mu_j))^2 with m the rows of A,
// the GCV function of the whole problem at the step's solution (every rule);
// with a true solution, error_j = ||x_j - x_true||/||x_true|| from the
// projected problem, ||y_j - c||^2 + ||x_true||^2 - ||c||^2, c = V_j'*x_true;
// with the stop 'change', change_j = ||y_j - [y_(j-1); 0]||/||y_j||; with the
// stop 'discrepancy' where the rule chooses mu, the change at the step's mu,
// ||y_j(mu_j) - [y_(j-1)(mu_j); 0]||/||y_j(mu_j)||.
//
// Collapsed (every stop; 1 or 0): where the rule chooses mu from the data
// alone (gcv, wgcv, lcurve), a step whose damping d_j = sum mu^2/(s_i^2 +
// mu^2) = (mB - t_j) - 1 has fallen below a hundredth of the largest damping
// of the steps before, that largest at least one whole filter factor: the
// projected rule has fallen to its unregularised end, where the Krylov
// space fits the noise.  (A damping that stays small from the first step,
// as in general form where the first Krylov vectors carry only large
// singular values, is no collapse; nor is a choice made with the noise or
// the true solution, or a fixed mu.)
//
// Stopping rules:
//   gcv          where the rule chooses mu, the steps are judged from the
//                first after step 1 whose mu damps about half a filter
//                factor, sum mu^2/(s_i^2 + mu^2) >= 1/2 - 1/16, and whose
//                choice is not on its grid's edge, or from step 10 at the
//                latest (off the edge) where no choice damps so much (the
//                steps before are
//                Krylov iterates all but undamped, or choices at the grid's
//                end; step 1's damping is 1/2 exactly where the rule
//                chooses mu = ||B_1||, as in general form, and the margin
//                keeps a damping of 1/2 to within the refinement from
//                deciding anything; with a fixed mu every step from step
//                1).  Stop when G is flat against the step before,
//                |G_j - G_(j-1)|/G_(j-1) < stopTolerance, or when the
//                smallest G lies `window` steps back or more (G has risen
//                since), or when the choice has collapsed to the projected
//                problem's unregularised end: its damping fallen to below a
//                hundredth of the step before's, or its mu fallen to its
//                grid's lower edge (that step is never returned); the step
//                returned is the one of the smallest G.  The comparisons
//                are made in b's scale (scaledProblem.h), so no G that
//                overflows can decide them.
//   discrepancy  where the rule chooses mu: stop at the first step whose
//                solution meets rho_j <= tau*noise (for the discrepancy
//                rule: that attains it) and whose solution at its mu has
//                settled, a change below 1e-4 from the step before at the
//                same mu; the answer is then Tikhonov's at the principle's
//                mu on the whole problem.  With a fixed mu: the first step
//                that meets it.
//   change       stop at j >= 2 with change_j < stopTolerance, never at a step
//                whose discrepancy is unattained.
//   none         run to the end.
// The step returned is the last but for the gcv stop.  The rules are a pure
// function of the steps' history (hybridStop.h); G_j is formed by
// curveFormulas.h.
#ifndef BANDQR_HYBRID_STEP_H
#define BANDQR_HYBRID_STEP_H

#include <cstddef>

#include "choose.h"

namespace bandqr {

enum class HybridStop { none, gcv, discrepancy, change };

struct HybridSettings {
    ChoiceSettings choice;     // rule and its settings (rows 0: the rule's
                               // default; wgcv weight 0: adaptive)
    bool modifiedGcv = false;  // modgcv: rows of A by default
    double dataRows = 0.0;     // m, the rows of A
    HybridStop stop = HybridStop::none;
    double stopTolerance = 1e-6;
    std::ptrdiff_t window = 3;
    const double* projection = nullptr;  // c = V_j'*x_true, j entries, or null
    double xtrueNorm = 0.0;              // ||x_true|| > 0 with a projection
    // The steps' refinement in log(mu): mu to 1e-7 relative, a round or so
    // fewer than a lone choice's 1e-10.
    double stepTolerance = 1e-7;
};

// The history's columns: one row per step (collapsed: see above).
enum HybridColumn : int {
    historyMu,
    historyRho,
    historyEta,
    historyG,
    historyWeight,
    historyOmega,
    historyError,
    historyChange,
    historyEdge,
    historyFlat,
    historyUnattained,
    historyResidualTrace,
    historyCollapsed,
    historyColumns
};

struct HybridDecision {
    bool stop;
    HybridStop reason;    // the rule that stopped the run (none if not)
    std::ptrdiff_t best;  // the step returned, 0-based
};

std::size_t hybridStepWorkSize(std::ptrdiff_t j, std::ptrdiff_t points, int threads,
                               ChoiceRule rule = ChoiceRule::optimal);

// Step j >= 1: B_j of gamma, delta (j entries each), right-hand side b (j+1
// entries, [beta1; 0] in a run), the history of steps 1..j-1 (column-major,
// (j-1)-by-historyColumns, leading dimension j-1), the row of step j out
// (historyColumns doubles), the decision and the step's choice.  Returns 0,
// or -1 if the sweep's threads could not start; a choice that cannot be
// made leaves result.failure set.
int hybridStep(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
               const HybridSettings& settings, const double* history, double* row, HybridDecision& decision,
               ChoiceResult& result, double* work);

// Step j's own choice, as hybridStep makes it from the same arguments (the
// same mu, flags and quantities, bit for bit), with the rule's values on the
// whole grid in grid (settings.choice.points entries each; any pointer may
// be null) for display: the choice of the step a run returns, shown as a
// lone choice shows its grid.  Work: hybridStepWorkSize doubles.  Returns 0,
// or -1 if the sweep's threads could not start.
int hybridStepChoice(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
                     const HybridSettings& settings, const double* history, const ChoiceGrid& grid,
                     ChoiceResult& result, double* work);

// Steps done + 1 to j in turn, step i on B_i (the leading i columns of
// gamma and delta), the leading i + 1 entries of b and of a projection's c,
// after the done rows of history (column-major, leading dimension done): as
// many hybridStep calls with the history grown by each row, to the step
// whose decision stops the run or whose choice fails (its row NaN), or to j.
// rows: 2*j*historyColumns doubles; on return rows[i + c*j] is column c of
// step i + 1 for i < done + made, the history given first, and made the
// steps made.  decision and result are the last step's.  Returns 0, or -1
// if the sweep's threads could not start.
int hybridSteps(std::ptrdiff_t j, const double* gamma, const double* delta, const double* b,
                const HybridSettings& settings, const double* history, std::ptrdiff_t done, double* rows,
                std::ptrdiff_t& made, HybridDecision& decision, ChoiceResult& result, double* work);

}  // namespace bandqr

#endif
