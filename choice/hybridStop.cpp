// SPDX-License-Identifier: BSD-3-Clause
//
// The stopping rules of a hybrid run over the steps' history (hybridStop.h).
#include "hybridStop.h"

#include <cmath>
#include <limits>

namespace bandqr {

namespace {

// The damping from which a run is judged, sum mu^2/(s_i^2 + mu^2) over B_j's
// singular values: half a filter factor less a margin, so that no damping of
// 1/2 to within the refinement's tolerance decides it.  Step 1 is never the
// first judged: its solution is a multiple of A'*b, and its damping is 1/2
// exactly where the rule chooses mu = ||B_1||, as the weighted rule does in
// general form; nor is a step whose choice lies on its grid's edge.
constexpr double judgedDamping = 0.5 - 1.0 / 16.0;

// The step from which a run is judged at the latest, whether or not its
// choices damp half a filter factor: a run whose mu damps only the tail of
// B_j's spectrum (little noise, a mild blur) is LSQR's all but undamped, and
// G judges its iterates as well.
constexpr std::ptrdiff_t latestJudgedStep = 10;

// The discrepancy stop's settling: the relative change of the solution at
// the step's mu from one step to the next below which the projected
// solution stands for the whole problem's.
constexpr double settledTolerance = 1e-4;

StopVerdict gcvVerdict(const StepHistory& h, const StopRule& rule)
{
    const std::ptrdiff_t last = h.steps - 1;
    StopVerdict v{false, HybridStop::none, StopCause::none, last};
    // Where the rule chooses mu, the steps before the first judged are
    // Krylov iterates all but undamped, or choices at the grid's end; with
    // a fixed mu every step counts.
    const bool judged = !rule.fixedMu;
    std::ptrdiff_t first = -1;
    for (std::ptrdiff_t i = 0; i <= last && first < 0; ++i) {
        const bool damped = i > 0 && h.damping[i] >= judgedDamping;
        if (!judged || ((damped || i + 1 >= latestJudgedStep) && h.edge[i] == 0.0)) {
            first = i;
        }
    }
    // Collapsed: the damping fallen to below a hundredth of the step
    // before's, or the choice fallen to its grid's lower edge; the projected
    // rule has reached its unregularised end, where G counts the fit to the
    // noise as signal.
    auto collapsedAt = [&](std::ptrdiff_t i) {
        return judged && first >= 0 && i > first &&
               (h.damping[i] < h.damping[i - 1] / 100.0 || (h.edge[i] != 0.0 && h.mu[i] < h.mu[i - 1]));
    };
    std::ptrdiff_t smallest = -1;
    double smallestG = std::numeric_limits<double>::infinity();
    for (std::ptrdiff_t i = first >= 0 ? first : 0; i <= last; ++i) {
        if (!collapsedAt(i) && h.G[i] < smallestG) {
            smallestG = h.G[i];
            smallest = i;
        }
    }
    v.best = smallest >= 0 ? smallest : last;
    const bool collapsed = collapsedAt(last);
    const bool flat = first >= 0 && last > first && !collapsed &&
                      std::fabs(h.G[last] - h.G[last - 1]) / h.G[last - 1] < rule.tolerance;
    const bool risen = first >= 0 && smallest >= 0 && last - smallest >= rule.window;
    if (collapsed || flat || risen) {
        v.stop = true;
        v.reason = HybridStop::gcv;
        v.cause = collapsed ? StopCause::collapsed : flat ? StopCause::flat : StopCause::risen;
    }
    return v;
}

}  // namespace

StopVerdict hybridStopVerdict(const StepHistory& h, const StopRule& rule)
{
    const std::ptrdiff_t last = h.steps - 1;
    StopVerdict v{false, HybridStop::none, StopCause::none, last};
    switch (rule.stop) {
    case HybridStop::gcv: return gcvVerdict(h, rule);
    case HybridStop::discrepancy: {
        // Where the rule chooses mu, the first step that meets the target
        // has a projected solution still short of the whole problem's at
        // its mu; the run goes on until the solution at the step's mu has
        // settled, so that the answer is Tikhonov's at the principle's mu on
        // the whole A.  With a fixed mu the first step that meets it stops
        // the run (the principle's stopping of LSQR at mu = 0).
        const bool met = rule.discrepancyRule ? h.unattained[last] == 0.0 : h.rho[last] <= rule.target;
        const bool settled = last > 0 && h.change[last] < settledTolerance;
        if (met && (rule.fixedMu || settled)) {
            v.stop = true;
            v.reason = HybridStop::discrepancy;
            v.cause = rule.fixedMu ? StopCause::met : StopCause::settled;
        }
        break;
    }
    case HybridStop::change:
        if (last > 0 && h.change[last] < rule.tolerance && h.unattained[last] == 0.0) {
            v.stop = true;
            v.reason = HybridStop::change;
            v.cause = StopCause::changed;
        }
        break;
    case HybridStop::none: break;
    }
    return v;
}

}  // namespace bandqr
