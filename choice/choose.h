// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of the Tikhonov parameter mu for a bidiagonal problem
//
//     minimise ||B*y - b||^2 + mu^2*||y||^2,
//
// B upper n-by-n or lower (n+1)-by-n, by a rule evaluated with the many-mu
// sweep (solveMany.h): on a log-spaced grid first, so that a rule with several
// local extrema is searched as a whole, then refined from the grid's best
// point.  The same code serves every front end (the MEX modules, the toolbox,
// Python, C++); the front ends check their arguments, this code assumes them
// valid (settings in range, n >= 1, finite entries).
//
// Rules (per mu, with rho = ||B*y - b||, eta = ||y||, t the trace of the
// influence matrix B*(B'*B + mu^2*I)^-1*B', mB the rows of B):
//
//   gcv          G(mu) = rho^2 / (m - nullity - w*t)^2, minimised: w the
//                weight, m the rows counted as data, nullity the degrees of
//                freedom of a null-space component not counted as residual;
//                the denominator is formed as ((m - w*mB) - nullity) + w*(mB - t)
//                from the sweep's mB - t, without the cancellation of m - t
//                near t = m, and G is NaN where it is not positive.
//   wgcv         gcv with the adaptive weight min(1, omega(B)) (weight.h) unless
//                a weight is given.
//   lcurve       the curvature of (log rho, log eta), maximised: the largest of
//                its interior local maxima among the grid points where the
//                curve moves (speed |d(log rho, log eta)/d(log mu)| at least
//                1/100 of the grid's fastest), else the largest there.
//                With a range reaching beyond [eps*s, s] (the default grid),
//                the corner is sought over the part within it (chooseMu).
//   discrepancy  rho(mu) = target (tau*noise): rho grows from rho(0) to ||b||.
//   optimal      ||y(mu) - c||^2 + outside, minimised, c the true solution in
//                y's coordinates (in a hybrid run V'*x_true, outside =
//                ||x_true||^2 - ||c||^2): the error of x = V*y.
//   fixed        mu given.
//
// Scale.  B is scaled by the power of two 2^-eB that brings max|entry| into
// [1/2, 1), b by 2^-eb likewise, mu with B; everything is evaluated so, and
// mu, rho, eta, G and dEta2 are scaled back exactly.  So scaling b (and the
// target and the true solution with it) by any power of two leaves mu
// unchanged, and scaling B scales mu: no rule depends on the scale of the
// data, and nothing under- or overflows on its way.
//
// Refinement (refine.h).  A minimum or maximum of the grid in its interior is
// refined between its two grid neighbours in x = log(mu) by a bracketing
// search that evaluates a batch of mu per round in the sweep's lanes (spread
// over the bracket, then over a window of a sixteenth of it around the
// vertex of the parabola through the best three points while the parabola
// holds; refine.h), keeping the bracket around the best value found; it
// ends when the bracket is at most `tolerance` wide in
// log(mu), or when the values at its ends are within 8*(n + 4) units of
// rounding of the best (relative): the rule's function is flat to its own
// rounding there (its sums run over n terms).  The discrepancy's
// root is refined by safeguarded Newton in log(mu) on log(rho/target),
// d(log rho)/d(log mu) = -mu^3*dEta2/(2*rho^2), the Newton point evaluated
// with points graded around it in the same batch, the bracket kept.
//
// Edge: a choice on the grid's first or last point is not refined and says
// so; a root beyond the grid is found by steps of a factor 100 beyond it.
//
// Flat: the rule's values on the grid's coarse points (every
// coarseStep(points)-th point and the last) lie within 1% of the best value
// of every grid point evaluated over more than half of those points: the
// rule's function hardly tells one mu from another, and the choice means
// little.  (Against the coarse points' own best, a narrow minimum between
// them would make a level function look flat.)
#ifndef BANDQR_CHOOSE_H
#define BANDQR_CHOOSE_H

#include <cstddef>

namespace bandqr {

enum class ChoiceRule { gcv, wgcv, lcurve, discrepancy, optimal, fixed };

// How the grid is searched.  full: every grid point is evaluated (the grid's
// values are returned).  follow: as a hybrid run's steps search it, with the
// same choice as full: GCV's rules by branch and bound on the grid's points
// (between two evaluated points mu_a < mu_b, rho >= rho(mu_a) and
// m - w*t <= that at mu_b, so no point between has G below
// rho(mu_a)^2/(m - w*t(mu_b))^2; only intervals whose bound is not above the
// best value found are searched further, and the grid points near `previous`
// come first), the discrepancy's bracket by bisection on the grid (rho is
// monotone); the L-curve and 'optimal' evaluate every point.
enum class ChoiceSearch { full, follow };

struct ChoiceSettings {
    ChoiceRule rule = ChoiceRule::gcv;
    double target = 0.0;          // discrepancy: tau*noise > 0
    double weight = 1.0;          // w in (0, 1]; wgcv: 0 for the adaptive weight
    double rows = 0.0;            // m of G; 0: the rows of B
    double nullity = 0.0;         // >= 0
    double rangeLow = 0.0;        // the grid: [rangeLow, rangeHigh], or 0, 0
    double rangeHigh = 0.0;       //   for [eps*s, s], s = max|gamma| + max|delta|
    std::ptrdiff_t points = 100;  // >= 3
    double tolerance = 1e-10;     // of the refinement, in log(mu)
    bool refine = true;
    bool strict = true;             // discrepancy: a target below rho(0) fails;
                                    // else mu = 0, unattained
    const double* xtrue = nullptr;  // optimal: n entries (c)
    double outside = 0.0;           // optimal: ||x_true||^2 - ||c||^2 >= 0
    double mu = 0.0;                // fixed: mu >= 0
    ChoiceSearch search = ChoiceSearch::full;
    double previous = 0.0;  // follow: the last choice, or 0
    int threads = 0;        // 0: automatic (solveManyThreads); n > 0: n;
                            // -n: automatic, at most n
};

// Why a choice could not be made, and which argument is at fault.
enum class ChoiceFailure { none, zeroB, zeroRhs, noFiniteValue, targetOutside };

// The quantities at one mu.
struct ChoicePoint {
    double mu, rho, eta, trace, residualTrace, dEta2;
    double gcv;        // G with the rows, weight and nullity in use
    double curvature;  // of the L-curve
    double value;      // the rule's own function (G, curvature, rho - target,
                       // ||x - x_true||/||x_true||, or NaN)
};

// The grid's values, `points` entries each (any pointer may be null).  In the
// follow search, points not evaluated hold NaN.
struct ChoiceGrid {
    double* mu;
    double* rho;
    double* eta;
    double* trace;
    double* residualTrace;
    double* gcv;
    double* curvature;
    double* value;
};

enum class ChoiceHow {
    fixed,        // mu given
    grid,         // the grid's point, not refined (refine false)
    refined,      // the grid's point, refined
    notImproved,  // the grid's point: the refinement found nothing better
    edge,         // on the grid's first or last point, not refined
    rootRefined,  // discrepancy: bracketed on the grid, refined
    rootBeyond,   // discrepancy: bracketed beyond the grid, refined
    rootExact,    // discrepancy: a grid point meets the target exactly
    unattained,   // discrepancy: rho(0) above the target, mu = 0
    atZero        // discrepancy: rho(0) is the target, mu = 0
};

struct ChoiceResult {
    ChoicePoint chosen;
    double weight;         // the weight used
    double omega;          // wgcv: omega(B) (NaN otherwise)
    double sigmaMin;       // wgcv: the smallest singular value of B (NaN otherwise)
    double rho0;           // rho(0), the least-squares residual's norm
    double bNorm;          // ||b||
    std::ptrdiff_t index;  // the grid point chosen or refined from (0-based), or -1
    bool edge, flat, unattained;
    int evaluations;  // batches of the refinement (and of steps beyond the grid)
    int gridBatches;  // batches of the grid's evaluation
    ChoiceHow how;
    ChoiceFailure failure;
    char message[320];  // the failure in words, without a caller's name
};

// Doubles of work that a choice by the rule needs: n the columns of B,
// points the grid ('optimal' needs room for the solutions of a batch).
std::size_t chooseWorkSize(bool lower, std::ptrdiff_t n, std::ptrdiff_t points, int threads,
                           ChoiceRule rule = ChoiceRule::optimal);

// The choice for B = (gamma, delta) (lower: (n+1)-by-n), right-hand side b.
// Returns 0, or -1 if the threads asked for (settings.threads > 0) could not
// start (an automatic count's share runs on the calling thread).  A choice that
// cannot be made returns 0 with result.failure set.
int chooseMu(bool lower,
             std::ptrdiff_t n,     // columns of B, n >= 1
             const double* gamma,  // in: n
             const double* delta,  // in: n-1 (upper; not read for n = 1) or n
             const double* b,      // in: n (upper) or n+1
             const ChoiceSettings& settings,
             const ChoiceGrid& grid,  // out: settings.points entries each
             ChoiceResult& result,    // out
             double* work);           // scratch: chooseWorkSize doubles

// The kernels of the two modules: chooseMu for an upper or a lower B.
int chooseUpper(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work);
int chooseLower(std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                const ChoiceSettings& settings, const ChoiceGrid& grid, ChoiceResult& result, double* work);

// omega(B) of the adaptive weight (weight.h), m = rows counted as data, and
// sigma_min(B), in the given scale; omega NaN where B or b is zero or
// sigma_min is 0.  Work: chooseWorkSize doubles.  Returns 0, or -1 if the
// sweep's threads could not start.
int adaptiveOmega(bool lower, std::ptrdiff_t n, const double* gamma, const double* delta, const double* b,
                  double rows, double nullity, int threads, double& omega, double& sigmaMin, double* work);

// The words of ChoiceResult::how.
const char* choiceHowText(ChoiceHow how);

// The number of grid points between two coarse points (see "Flat" above).
std::ptrdiff_t coarseStep(std::ptrdiff_t points);

}  // namespace bandqr

#endif
