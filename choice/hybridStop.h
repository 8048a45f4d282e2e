// SPDX-License-Identifier: BSD-3-Clause
//
// A hybrid run's stopping rules (hybridStep.h) as a pure function of the
// steps' history: the quantities of steps 1..j in arrays, the last entry
// the step being decided, in; whether the run stops at step j, which step
// it returns and why, out.  No state, no allocation, any thread.
//
//   gcv          judged from the first step i that comes after step 1 and
//                damps at least 1/2 - 1/16 (damping_i >= 0.4375), or that
//                is step 10 or later, and whose choice is not on its grid's
//                edge; with a fixed mu from step 1.  Step i > first has
//                collapsed where damping_i < damping_(i-1)/100, or where its
//                choice lies on its grid's edge below the step before's mu;
//                a collapsed step is never returned.  The step returned is
//                the judged, uncollapsed step of the smallest G (the first
//                of equal ones; step j where there is none).  Stop at step
//                j where it has collapsed, or where G is flat against the
//                step before, |G_j - G_(j-1)|/G_(j-1) < tolerance (j past
//                the first judged), or where the step returned lies
//                `window` steps back or more.
//   discrepancy  met where the rule is 'discrepancy' and attains the target
//                (unattained_j = 0), for any other rule where rho_j <=
//                target.  With a fixed mu stop where met; else where met
//                and settled, j >= 2 and change_j < 1e-4.
//   change       stop at j >= 2 with change_j < tolerance, unless the
//                discrepancy is unattained.
//   none         never.
// The step returned is step j but for the gcv stop.
#ifndef BANDQR_HYBRID_STOP_H
#define BANDQR_HYBRID_STOP_H

#include <cstddef>

#include "hybridStep.h"

namespace bandqr {

// Steps 1..steps, entry i for step i + 1.  A stop reads only its own
// arrays (gcv: G, damping, mu, edge; discrepancy: rho, unattained, change;
// change: unattained, change), and the last two stops only the last entry;
// the others may be null.
struct StepHistory {
    std::ptrdiff_t steps;      // j >= 1
    const double* G;           // G of the whole problem at each step's solution, all in one scale
    const double* damping;     // sum mu^2/(s_i^2 + mu^2) = (mB - t) - 1
    const double* mu;          // the step's choice, all in one scale
    const double* edge;        // 1 where the choice lies on its grid's edge, else 0
    const double* rho;         // ||B_i*y_i - b||, in target's scale
    const double* unattained;  // 1 where the discrepancy is unattained, else 0
    const double* change;      // the change of the solution (hybridStep.h); NaN where not measured
};

struct StopRule {
    HybridStop stop = HybridStop::none;
    bool fixedMu = false;          // the rule is 'fixed'
    bool discrepancyRule = false;  // the rule is 'discrepancy'
    double target = 0.0;           // tau*noise, for the discrepancy stop under another rule
    double tolerance = 1e-6;       // of the gcv stop's flatness and of 'change'
    std::ptrdiff_t window = 3;     // the gcv stop's steps after the smallest G
};

// Why a run stops.
enum class StopCause {
    none,       // it goes on
    collapsed,  // gcv: the choice fell to the unregularised end
    flat,       // gcv: G flat against the step before
    risen,      // gcv: no smaller G for `window` steps
    met,        // discrepancy, fixed mu: the target met
    settled,    // discrepancy: the target met and the solution settled
    changed     // change: the solution changed by less than the tolerance
};

struct StopVerdict {
    bool stop;
    HybridStop reason;  // the rule that stopped the run (none if not)
    StopCause cause;
    std::ptrdiff_t best;  // the step returned, 0-based
};

StopVerdict hybridStopVerdict(const StepHistory& history, const StopRule& rule);

}  // namespace bandqr

#endif
