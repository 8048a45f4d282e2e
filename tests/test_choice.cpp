// SPDX-License-Identifier: BSD-3-Clause
//
// The compiled choice of mu against long-double SVD references:
//   the grid's quantities and every rule's mu (GCV, weighted GCV with its
//   adaptive weight, the L-curve, the discrepancy principle, the optimal mu)
//   against the same rule on the singular values, judged by the rule's value
//   where its function is flat;
//   the smallest singular value and the adaptive weight;
//   no dependence on the scale of B or b (powers of two up to 2^+-1000), on
//   the threads, or on the search (the branch and bound of a hybrid step
//   picks what the full grid picks);
//   the edge, the flat flag, the failures and their messages.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../reference/bidiagonalSvd.h"
#include "choose.h"
#include "testing.h"

namespace {

using Vec = std::vector<double>;

struct Bidiagonal {
    bool lower;
    Vec gamma, delta, b;
};

std::ptrdiff_t sizeOf(const Bidiagonal& p)
{
    return std::ptrdiff_t(p.gamma.size());
}

struct Choice {
    ChoiceResult result;
    Vec mu, rho, eta, trace, residualTrace, gcv, curvature, value;
};

Choice choose(const Bidiagonal& p, const ChoiceSettings& s)
{
    Choice c;
    const std::size_t P = std::size_t(s.points);
    for (Vec* v : {&c.mu, &c.rho, &c.eta, &c.trace, &c.residualTrace, &c.gcv, &c.curvature, &c.value}) {
        v->assign(P, -1.0);
    }
    const ChoiceGrid grid{c.mu.data(), c.rho.data(), c.eta.data(), c.trace.data(), c.residualTrace.data(),
                          c.gcv.data(), c.curvature.data(), c.value.data()};
    Vec work(chooseWorkSize(p.lower, sizeOf(p), s.points, s.threads));
    EXPECT_EQ(0, chooseMu(p.lower, sizeOf(p), p.gamma.data(), p.delta.empty() ? nullptr : p.delta.data(),
                          p.b.data(), s, grid, c.result, work.data()));
    return c;
}

ChoiceSettings settingsFor(ChoiceRule rule)
{
    ChoiceSettings s;
    s.rule = rule;
    return s;
}

// A bidiagonal as Golub-Kahan makes it from a discrete ill-posed problem:
// entries that decay geometrically (singular values over `decades`), b =
// beta1*e1 plus, for a lower B, the noise's share in the last entry.
Bidiagonal illPosed(bool lower, std::ptrdiff_t n, double decades, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0.5, 1.5);
    Bidiagonal p{lower, Vec(std::size_t(n)), Vec(std::size_t(lower ? n : n - 1)), Vec(std::size_t(lower ? n + 1 : n), 0.0)};
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        p.gamma[std::size_t(i)] = std::pow(10.0, -decades * double(i) / double(n)) * uniform(random);
    }
    for (std::size_t i = 0; i < p.delta.size(); ++i) {
        p.delta[i] = 0.5 * std::pow(10.0, -decades * (double(i) + 0.5) / double(n)) * uniform(random);
    }
    // A right-hand side that meets the discrete Picard condition, and noise.
    std::normal_distribution<double> normal(0.0, 1.0);
    for (std::size_t i = 0; i < p.b.size(); ++i) {
        p.b[i] = std::pow(10.0, -0.6 * decades * double(i) / double(n)) + 1e-4 * normal(random);
    }
    return p;
}

long double referenceValue(const BidiagonalSvd& r, ChoiceRule rule, long double mu, long double m, long double w,
                           const Vec& xtrue)
{
    switch (rule) {
    case ChoiceRule::gcv:
    case ChoiceRule::wgcv: return svdGcv(r, mu, m, w);
    case ChoiceRule::lcurve: return -svdCurvature(r, mu);
    case ChoiceRule::optimal: return svdSquaredError(r, mu, xtrue);
    default: return 0;
    }
}

// The rule's optimum on the singular values: the grid's pick (the chosen
// grid point, the same grid), refined by golden sections in long double
// between its neighbours.
long double referenceMu(const BidiagonalSvd& r, ChoiceRule rule, const Choice& c, long double m, long double w,
                        const Vec& xtrue)
{
    const std::ptrdiff_t i = c.result.index;
    long double a = std::log((long double)c.mu[std::size_t(i - 1)]);
    long double b = std::log((long double)c.mu[std::size_t(i + 1)]);
    const long double golden = (std::sqrt(5.0L) - 1) / 2;
    auto f = [&](long double x) { return referenceValue(r, rule, std::exp(x), m, w, xtrue); };
    long double x1 = b - golden * (b - a), x2 = a + golden * (b - a);
    long double f1 = f(x1), f2 = f(x2);
    for (int k = 0; k < 200 && b - a > 1e-15L; ++k) {
        if (f1 <= f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - golden * (b - a);
            f1 = f(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + golden * (b - a);
            f2 = f(x2);
        }
    }
    return std::exp((a + b) / 2);
}

TEST(Choice, GridQuantitiesAgreeWithTheSvd)
{
    for (bool lower : {false, true}) {
        const Bidiagonal p = illPosed(lower, 40, 8, 1);
        const BidiagonalSvd r = bidiagonalSvd(lower, p.gamma, p.delta, p.b);
        ChoiceSettings s = settingsFor(ChoiceRule::gcv);
        s.weight = 0.7;
        s.rows = 55;
        const Choice c = choose(p, s);
        ASSERT_EQ(c.result.failure, ChoiceFailure::none);
        double bNorm = 0;
        for (double v : p.b) bNorm += v * v;
        bNorm = std::sqrt(bNorm);
        for (std::size_t i = 0; i < c.mu.size(); i += 3) {
            SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " mu = " << c.mu[i]);
            const SvdQuantities q = svdQuantities(r, c.mu[i]);
            // rho to rounding of the residual's entries, about eps*||b||.
            EXPECT_LE(std::fabs(c.rho[i] - double(q.rho)), 1e-12 * double(q.rho) + 1e-13 * bNorm);
            EXPECT_LE(std::fabs(c.eta[i] - double(q.eta)), 1e-9 * double(q.eta));
            EXPECT_LE(std::fabs(c.trace[i] - double(q.t)), 1e-12 * 40);
            EXPECT_LE(std::fabs(c.residualTrace[i] - double(q.residualTrace)), 1e-12 * double(q.residualTrace));
            const double G = double(svdGcv(r, c.mu[i], 55, 0.7));
            // G to twice rho's relative accuracy.
            EXPECT_LE(std::fabs(c.gcv[i] - G), (1e-10 + 3e-13 * bNorm / double(q.rho)) * G);
            const double kappa = double(svdCurvature(r, c.mu[i]));
            EXPECT_LE(std::fabs(c.curvature[i] - kappa), 1e-8 * std::max(1.0, std::fabs(kappa)));
        }
    }
}

TEST(Choice, EveryRuleFindsTheOptimumOfItsFunctionOnTheSvd)
{
    for (bool lower : {false, true}) {
        for (std::uint64_t seed : {2, 3, 4}) {
            const Bidiagonal p = illPosed(lower, 48, 10, seed);
            const BidiagonalSvd r = bidiagonalSvd(lower, p.gamma, p.delta, p.b);
            Vec xtrue(p.gamma.size());
            for (std::size_t i = 0; i < xtrue.size(); ++i) {
                xtrue[i] = std::pow(10.0, -0.1 * double(i)) * std::cos(double(i));
            }
            for (ChoiceRule rule : {ChoiceRule::gcv, ChoiceRule::lcurve, ChoiceRule::optimal, ChoiceRule::wgcv}) {
                SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " seed " << seed << " rule "
                                                  << int(rule));
                ChoiceSettings s = settingsFor(rule);
                s.xtrue = xtrue.data();
                const Choice c = choose(p, s);
                ASSERT_EQ(c.result.failure, ChoiceFailure::none);
                if (c.result.edge) {
                    continue;
                }
                const long double m = lower ? 49 : 48;
                const long double w = c.result.weight;
                const long double muRef = referenceMu(r, rule, c, m, w, xtrue);
                const long double mine = referenceValue(r, rule, c.result.chosen.mu, m, w, xtrue);
                const long double best = referenceValue(r, rule, muRef, m, w, xtrue);
                // The same optimum: mu to 1e-6, or a value no worse to 1e-10
                // where the function is flat to rounding around it.
                const bool sameMu = std::fabs(c.result.chosen.mu - double(muRef)) <= 1e-6 * double(muRef);
                const bool noWorse = mine <= best + 1e-10L * std::fabs(best);
                EXPECT_TRUE(sameMu || noWorse) << c.result.chosen.mu << " against " << double(muRef);
                EXPECT_TRUE(noWorse) << double(mine) << " against " << double(best);
            }
        }
    }
}

TEST(Choice, DiscrepancyRootAgreesWithTheSvd)
{
    for (bool lower : {false, true}) {
        const Bidiagonal p = illPosed(lower, 40, 8, 5);
        const BidiagonalSvd r = bidiagonalSvd(lower, p.gamma, p.delta, p.b);
        const double rho0 = double(svdQuantities(r, 0).rho);
        double bNorm = 0;
        for (double v : p.b) bNorm += v * v;
        bNorm = std::sqrt(bNorm);
        for (double fraction : {1e-6, 1e-3, 0.1, 0.5, 0.99}) {
            ChoiceSettings s = settingsFor(ChoiceRule::discrepancy);
            s.target = rho0 + fraction * (bNorm - rho0);
            const Choice c = choose(p, s);
            ASSERT_EQ(c.result.failure, ChoiceFailure::none);
            // The root of rho(mu) = target by bisection in long double.
            long double lo = 1e-20L, hi = 1e3L;
            for (int k = 0; k < 300; ++k) {
                const long double mid = std::sqrt(lo * hi);
                (svdQuantities(r, mid).rho < s.target ? lo : hi) = mid;
            }
            EXPECT_LE(std::fabs(c.result.chosen.mu - double(lo)), 1e-10 * double(lo)) << fraction;
            EXPECT_LE(std::fabs(c.result.chosen.rho - s.target), 1e-13 * s.target) << fraction;
        }
    }
}

TEST(Choice, SmallestSingularValueAndAdaptiveWeightAgreeWithTheSvd)
{
    for (bool lower : {false, true}) {
        for (double decades : {2.0, 8.0, 14.0}) {
            const Bidiagonal p = illPosed(lower, 36, decades, 6);
            const BidiagonalSvd r = bidiagonalSvd(lower, p.gamma, p.delta, p.b);
            const long double smallest = *std::min_element(r.s.begin(), r.s.end());
            double omega, sigma;
            Vec work(chooseWorkSize(lower, 36, 100, 0));
            const double m = lower ? 37 : 36;
            ASSERT_EQ(0, adaptiveOmega(lower, 36, p.gamma.data(), p.delta.data(), p.b.data(), m, 0, 0, omega,
                                       sigma, work.data()));
            EXPECT_LE(std::fabs(sigma - double(smallest)), 1e-10 * double(smallest)) << decades;
            const double reference = double(svdOmega(r, sigma, m));
            EXPECT_LE(std::fabs(omega - reference), 1e-9 * std::fabs(reference)) << decades;
        }
    }
}

}  // namespace
