// SPDX-License-Identifier: BSD-3-Clause
//
// The rule's quantities at a batch of mu, from one call of the sweep, for a
// problem already scaled (scaledProblem.h).  Internal to the choice.
#ifndef BANDQR_CHOICE_EVALUATE_H
#define BANDQR_CHOICE_EVALUATE_H

#include <cstddef>

#include "choose.h"

namespace bandqr::detail {

// B and b scaled by powers of two, copies in the work buffer.
struct ScaledProblem {
    bool lower;
    std::ptrdiff_t n;
    const double* gamma;  // n
    const double* delta;  // n-1 (upper; null for n = 1) or n
    const double* b;      // n or n+1
    int gammaExponent;    // B = scaled B * 2^gammaExponent
    int rhsExponent;      // b = scaled b * 2^rhsExponent
    double rows;          // mB, the rows of B
    double bNorm;         // ||scaled b||
};

// What turns the sweep's outputs into the rule's values, in scaled terms.
struct RuleTerms {
    ChoiceRule rule;
    double rows;    // m of G
    double weight;  // w of G
    double nullity;
    double target;        // discrepancy, scaled
    const double* xtrue;  // optimal: n entries, scaled
    double outside;       // optimal, scaled
    double xtrueNorm;     // optimal: ||x_true||, scaled
};

// Per mu, the sweep's outputs and what follows from them.  `objective` is
// what the refinement minimises: G, minus the curvature, the squared error,
// or for the discrepancy log(rho/target).
struct Values {
    double* mu;
    double* rho;
    double* eta;
    double* trace;
    double* residualTrace;
    double* dEta2;
    double* gcv;
    double* curvature;
    double* speed;
    double* value;
    double* objective;
};

// ||y - c||^2 (n entries each), the squares scaled by the largest
// magnitude so that none overflows or is lost to underflow on its own.
double squaredDistance(std::ptrdiff_t n, const double* y, const double* c);

// The doubles evaluate() needs besides its outputs, for up to count mu.
// The threads a sweep of count mu at size n runs on, for a choice's thread
// setting: 0 automatic and n > 0 exactly n, as solveManyThreads; -n the
// automatic count but at most n (a host's limit, or what the memory left
// holds).
int choiceThreads(std::ptrdiff_t n, std::ptrdiff_t count, int threads);

std::size_t evaluateWorkSize(const ScaledProblem& p, std::ptrdiff_t count, int threads, bool solutions);

// Values at mu[0..count) into out at offset `at` (out.mu is filled too).
// Returns 0, or -1 if threads asked for (threads > 0) could not start; where
// an automatic count's could not, the calling thread did their share.
int evaluate(const ScaledProblem& p, const RuleTerms& terms, std::ptrdiff_t count, const double* mu,
             const Values& out, std::ptrdiff_t at, int threads, double* work);

// G, the curvature and the speed, the rule's value and objective from the
// sweep's outputs already in out at index i.
void derive(const ScaledProblem& p, const RuleTerms& terms, const Values& out, std::ptrdiff_t i);

}  // namespace bandqr::detail

#endif
