// SPDX-License-Identifier: BSD-3-Clause
//
// A batch of mu through the sweep, and the rules' values from its outputs:
// G with the weight, the rows and the nullity in use, the L-curve's
// curvature and speed from d(eta^2)/d(mu), by the formulas of
// curveFormulas.h.
#include "evaluate.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "curveFormulas.h"
#include "solveMany.h"
#include "sweepDriver.h"

namespace bandqr::detail {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double squaredDistance(std::ptrdiff_t n, const double* y, const double* c)
{
    double largest = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double a = std::fabs(y[i] - c[i]);
        largest = a > largest ? a : largest;
    }
    if (largest == 0.0 || !std::isfinite(largest)) {
        return largest * largest;
    }
    int exponent;
    std::frexp(largest, &exponent);
    double sum = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double x = std::ldexp(y[i] - c[i], -exponent);
        sum += x * x;
    }
    return std::ldexp(sum, 2 * exponent);
}

// Within the sweep's least budget, not one that follows the free memory:
// a choice sizes its work once for its largest sweep and then runs many, so
// the count must be a function of n and count alone (its batches of at
// most 64 mu find their threads within 256 MiB up to n of about 10^5).
int threadsWithinLeastBudget(std::ptrdiff_t n, std::ptrdiff_t count, int threads)
{
    return solveManyThreadsWithin(n, count, threads, SIZE_MAX, solveManyBudget(0.0, SIZE_MAX));
}

int choiceThreads(std::ptrdiff_t n, std::ptrdiff_t count, int threads)
{
    if (threads >= 0) {
        return threadsWithinLeastBudget(n, count, threads);
    }
    const int automatic = threadsWithinLeastBudget(n, count, 0);
    return automatic < -threads ? automatic : -threads;
}

std::size_t evaluateWorkSize(const ScaledProblem& p, std::ptrdiff_t count, int threads, bool solutions)
{
    std::size_t size = solveManyWorkSize(p.n, count, threads) + static_cast<std::size_t>(count);
    if (solutions) {
        size += static_cast<std::size_t>(p.n) * static_cast<std::size_t>(count);
    }
    return size;
}

void derive(const ScaledProblem& p, const RuleTerms& terms, const Values& out, std::ptrdiff_t i)
{
    const double mu = out.mu[i];
    const double rho = out.rho[i];
    const double eta = out.eta[i];
    const double w = terms.weight;
    const double denominator = bandqr::gcvDenominator(terms.rows, w, p.rows, terms.nullity,
                                                      out.residualTrace[i]);
    // G is not determined where the denominator is below one degree of
    // freedom and rho not well above the rounding of b: a square B at small
    // mu, where y fits b to working precision and m - t(mu) -> 0 with rho,
    // so that G is rounding over a vanishing number.  It is NaN there.  The
    // residual B*y - b is formed to about n*eps*||b|| where B*y is of b's
    // size; where rho passes 2^10 times that, G's relative error is below
    // 2^-8, well inside the 1% of the flatness test.  With a denominator of
    // 1 or more, rho's rounding adds at most its own square to G.
    const double roundingOfRho = static_cast<double>(p.n) * DBL_EPSILON * p.bNorm;
    const bool determined = denominator >= 1.0 || rho > 1024.0 * roundingOfRho;
    out.gcv[i] = denominator > 0.0 && determined ? bandqr::gcvValue(rho, denominator) : notANumber;
    out.curvature[i] = bandqr::lcurveCurvature(mu, rho, eta, out.dEta2[i], out.speed[i]);
    switch (terms.rule) {
    case ChoiceRule::gcv:
    case ChoiceRule::wgcv:
        out.value[i] = out.gcv[i];
        out.objective[i] = out.gcv[i];
        break;
    case ChoiceRule::lcurve:
        out.value[i] = out.curvature[i];
        out.objective[i] = -out.curvature[i];
        break;
    case ChoiceRule::discrepancy:
        out.value[i] = rho - terms.target;
        out.objective[i] = std::log(rho / terms.target);
        break;
    case ChoiceRule::optimal:
        // value and objective were set from the solution (evaluate).
        break;
    case ChoiceRule::fixed:
        out.value[i] = notANumber;
        out.objective[i] = notANumber;
        break;
    }
}

int evaluate(const ScaledProblem& p, const RuleTerms& terms, std::ptrdiff_t count, const double* mu,
             const Values& out, std::ptrdiff_t at, int threads, double* work)
{
    const bool solutions = terms.rule == ChoiceRule::optimal;
    const int t = choiceThreads(p.n, count, threads);
    double* sweepWork = work;
    double* Y = work + solveManyWorkSize(p.n, count, t);
    auto* which = reinterpret_cast<std::ptrdiff_t*>(Y + (solutions ? p.n * count : 0));
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        out.mu[at + j] = mu[j];
        which[j] = j;
    }
    const SweepOutputs sweep{out.rho + at,   out.eta + at,           out.trace + at,
                             out.dEta2 + at, out.residualTrace + at, Y};
    // The sweep of solveManyUpper/solveManyLower, on this process's path.
    const int status = sweepOnPath(sweepPath(), p.lower, p.n, p.gamma, p.delta, p.b, count, out.mu + at,
                                   solutions ? count : 0, which, sweep, t, sweepWork);
    // (Status 1: threads that did not start, their share done by this one.)
    if (status != 0 && threads > 0) {
        return -1;
    }
    for (std::ptrdiff_t j = 0; j < count; ++j) {
        if (solutions) {
            const double squared = squaredDistance(p.n, Y + j * p.n, terms.xtrue) + terms.outside;
            out.objective[at + j] = squared;
            out.value[at + j] = std::sqrt(squared) / terms.xtrueNorm;
        }
        derive(p, terms, out, at + j);
    }
    return 0;
}

}  // namespace bandqr::detail
