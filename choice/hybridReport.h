// SPDX-License-Identifier: BSD-3-Clause
//
// A hybrid run's bookkeeping around its steps (hybridStep.h), decided once
// for every front end: which stopping rule a run uses, how long it may run,
// where full reorthogonalisation turns partial, and, when the run has
// ended, what it reports: why it stopped, the message, the closing display
// line and the warnings of a run that ended badly.  The front ends only
// print and raise what comes back.  The texts are spelled per host: MATLAB
// and Octave name steps 1-based and the function bandqr_hybrid; Python names
// the function hybrid and adds the 0-based index where it names the step
// returned.  Plain functions, no allocation, any thread.
#ifndef BANDQR_HYBRID_REPORT_H
#define BANDQR_HYBRID_REPORT_H

#include <cstddef>
#include <cstdint>

namespace bandqr {

enum class HybridHost { matlab, python };

// The stopping rule of a run of rule `method` ('wgcv', 'gcv', 'modgcv',
// 'discrepancy', 'lcurve', 'optimal', 'fixed'): `given` where one is given
// (non-null and non-empty), else 'change' where an old tolerance tol > 0
// asks for it, else 'gcv' for the GCV rules and a fixed mu without noise,
// 'discrepancy' for the discrepancy and a fixed mu with noise, 'none' for
// the rest.  The text returned is `given` or a static name.
const char* hybridStopRule(const char* method, const char* given, double tol, bool hasNoise);

// The steps a run without an explicit reorthogonalisation reorthogonalises
// fully before it turns partial: from step j on a full pass, 4*j*(m + n)
// flops, costs more than the two products with A, 4*cost (cost = nnz(A),
// m*n for a dense A); at least 100, and 100 where the cost is not known
// (cost < 0).
std::int64_t fullReorthogonalisationSteps(std::int64_t cost, std::int64_t rows, std::int64_t columns);

// What a finished run knows, entry i of the arrays for step i + 1.
struct HybridRunEnd {
    HybridHost host = HybridHost::matlab;
    const char* method = "";        // the rule of mu ('fixed' for a number)
    const char* rule = "none";      // the stopping rule that ran
    const char* ended = "";         // why the bidiagonalisation ended: 'rule' (the stopping rule),
                                    // 'callback', 'k', 'size', 'alpha', 'beta', 'b' or 'fitted'
    const char* endedMessage = "";  // its message (any but 'rule', 'callback' and 'fitted')
    bool tolSetRule = false;        // the old tolerance chose the rule 'change'
    bool kGiven = false;            // the most steps were given
    std::ptrdiff_t steps = 0;       // j
    std::ptrdiff_t best = 0;        // the step returned, 0-based (with steps > 0)
    std::ptrdiff_t rows = 0;        // m, the rows of A
    std::ptrdiff_t columns = 0;     // the columns the run's vectors v have
    double target = 0.0;            // tau*noise (0 without noise)
    double stoptol = 1e-6;          // of 'gcv' and 'change'
    std::ptrdiff_t window = 3;      // of 'gcv'
    double residualNorm = 0.0;      // 'fitted': the residual norm of x0 and the null space
    const double* mu = nullptr;     // the steps' mu, rho and G
    const double* rho = nullptr;
    const double* G = nullptr;
    const double* error = nullptr;       // the steps' error, or null without a true solution
    const double* unattained = nullptr;  // 1 where the discrepancy is unattained
    const double* collapsed = nullptr;   // 1 where the choice collapsed
};

constexpr std::size_t hybridTextCapacity = 1024;
constexpr int hybridWarningCapacity = 3;

struct HybridWarning {
    const char* id;                 // 'fitted', 'unattained', 'maxsteps' or 'collapse'
    char text[hybridTextCapacity];  // with the function's name in front
};

struct HybridRunReport {
    const char* stop = "";               // the run's stop, as its info says it
    char message[hybridTextCapacity];    // the same in words
    bool maxsteps = false;               // ended at its most steps, the rule not done, more steps exist
    char finalLine[hybridTextCapacity];  // the closing display line
    int warningCount = 0;
    HybridWarning warnings[hybridWarningCapacity];
};

// The report of a finished run.  (endedMessage and the other texts are
// cut to hybridTextCapacity - 1 characters.)
void hybridRunReport(const HybridRunEnd& run, HybridRunReport& report);

}  // namespace bandqr

#endif
