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
#include "flatness.h"
#include "testing.h"

using namespace bandqr;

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
    const ChoiceGrid grid{c.mu.data(),        c.rho.data(),           c.eta.data(),
                          c.trace.data(),     c.residualTrace.data(), c.gcv.data(),
                          c.curvature.data(), c.value.data()};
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
    Bidiagonal p{lower, Vec(std::size_t(n)), Vec(std::size_t(lower ? n : n - 1)),
                 Vec(std::size_t(lower ? n + 1 : n), 0.0)};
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

long double referenceValue(const BidiagonalSvd& r, ChoiceRule rule, long double mu, long double m,
                           long double w, const Vec& xtrue)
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
long double referenceMu(const BidiagonalSvd& r, ChoiceRule rule, const Choice& c, long double m,
                        long double w, const Vec& xtrue)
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
    // G = rho^2/(m - nullity - w*t)^2, without and with a null-space
    // component's degrees of freedom.
    for (const double nullity : {0.0, 3.0})
        for (bool lower : {false, true}) {
            const Bidiagonal p = illPosed(lower, 40, 8, 1);
            const BidiagonalSvd r = bidiagonalSvd(lower, p.gamma, p.delta, p.b);
            ChoiceSettings s = settingsFor(ChoiceRule::gcv);
            s.weight = 0.7;
            s.rows = 55;
            s.nullity = nullity;
            const Choice c = choose(p, s);
            ASSERT_EQ(c.result.failure, ChoiceFailure::none);
            double bNorm = 0;
            for (double v : p.b)
                bNorm += v * v;
            bNorm = std::sqrt(bNorm);
            for (std::size_t i = 0; i < c.mu.size(); i += 3) {
                SCOPED_TRACE(::testing::Message()
                             << (lower ? "lower" : "upper") << " nullity " << nullity << " mu = " << c.mu[i]);
                const SvdQuantities q = svdQuantities(r, c.mu[i]);
                // rho to rounding of the residual's entries, about eps*||b||.
                EXPECT_LE(std::fabs(c.rho[i] - double(q.rho)), 1e-12 * double(q.rho) + 1e-13 * bNorm);
                EXPECT_LE(std::fabs(c.eta[i] - double(q.eta)), 1e-9 * double(q.eta));
                EXPECT_LE(std::fabs(c.trace[i] - double(q.t)), 1e-12 * 40);
                EXPECT_LE(std::fabs(c.residualTrace[i] - double(q.residualTrace)),
                          1e-12 * double(q.residualTrace));
                const double G = double(svdGcv(r, c.mu[i], 55, 0.7, nullity));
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
            for (ChoiceRule rule :
                 {ChoiceRule::gcv, ChoiceRule::lcurve, ChoiceRule::optimal, ChoiceRule::wgcv}) {
                SCOPED_TRACE(::testing::Message()
                             << (lower ? "lower" : "upper") << " seed " << seed << " rule " << int(rule));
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
        for (double v : p.b)
            bNorm += v * v;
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

// Bits of everything the choice returns.
::testing::AssertionResult sameChoice(const ChoiceResult& a, const ChoiceResult& b)
{
    const double x[] = {a.chosen.mu, a.chosen.rho, a.chosen.eta, a.chosen.gcv, a.chosen.curvature, a.weight};
    const double y[] = {b.chosen.mu, b.chosen.rho, b.chosen.eta, b.chosen.gcv, b.chosen.curvature, b.weight};
    for (int i = 0; i < 6; ++i) {
        if (!sameDouble(x[i], y[i])) {
            return ::testing::AssertionFailure() << "field " << i << ": " << x[i] << " against " << y[i];
        }
    }
    if (a.index != b.index || a.edge != b.edge || a.flat != b.flat || a.how != b.how) {
        return ::testing::AssertionFailure() << "index " << a.index << " against " << b.index;
    }
    return ::testing::AssertionSuccess();
}

std::vector<ChoiceRule> everyRule()
{
    return {ChoiceRule::gcv, ChoiceRule::wgcv, ChoiceRule::lcurve, ChoiceRule::discrepancy,
            ChoiceRule::optimal};
}

ChoiceSettings ruleSettings(ChoiceRule rule, const Bidiagonal& p, const Vec& xtrue)
{
    ChoiceSettings s = settingsFor(rule);
    s.xtrue = xtrue.data();
    if (rule == ChoiceRule::discrepancy) {
        ChoiceSettings fixed = settingsFor(ChoiceRule::fixed);
        fixed.mu = 1e-3;
        s.target = choose(p, fixed).result.chosen.rho;
    }
    return s;
}

TEST(Choice, ScalingBOrBByPowersOfTwoScalesTheAnswerExactly)
{
    // b (with the target and the true solution) times 2^e leaves mu alone
    // and scales rho exactly; B times 2^e scales mu.
    for (bool lower : {false, true}) {
        const Bidiagonal p = illPosed(lower, 30, 9, 7);
        Vec xtrue(30, 0.25);
        for (ChoiceRule rule : everyRule()) {
            SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " rule " << int(rule));
            const ChoiceSettings s = ruleSettings(rule, p, xtrue);
            const Choice base = choose(p, s);
            ASSERT_EQ(base.result.failure, ChoiceFailure::none);
            for (int e : {-1000, -530, 530, 1000}) {
                Bidiagonal q = p;
                for (double& v : q.b)
                    v = std::ldexp(v, e);
                Vec xq(xtrue);
                for (double& v : xq)
                    v = std::ldexp(v, e);
                ChoiceSettings t = s;
                t.target = std::ldexp(s.target, e);
                t.xtrue = xq.data();
                const Choice c = choose(q, t);
                EXPECT_TRUE(sameDouble(c.result.chosen.mu, base.result.chosen.mu)) << e;
                EXPECT_TRUE(sameDouble(c.result.chosen.rho, std::ldexp(base.result.chosen.rho, e))) << e;
                EXPECT_EQ(c.result.index, base.result.index) << e;
            }
            for (int e : {-600, 600}) {
                Bidiagonal q = p;
                for (double& v : q.gamma)
                    v = std::ldexp(v, e);
                for (double& v : q.delta)
                    v = std::ldexp(v, e);
                Vec xq(xtrue);
                for (double& v : xq)
                    v = std::ldexp(v, -e);
                ChoiceSettings t = s;
                t.xtrue = xq.data();
                const Choice c = choose(q, t);
                EXPECT_TRUE(sameDouble(c.result.chosen.mu, std::ldexp(base.result.chosen.mu, e))) << e;
            }
        }
    }
}

TEST(Choice, TheLCurveOnARangeFarBeyondTheDataFindsTheDefaultsCorner)
{
    // A range of 1e-300 to 1e300 holds the data's [eps*s, s] in two or three
    // of its 100 points, and beyond s the curve's curvature is rounding: the
    // corner is sought on the range's part within [eps*s, s], here all of
    // it, so the choice is the default grid's bit for bit; the grid's values
    // are the range's, index the range's point nearest the choice.  A
    // range reaching beyond one end only is searched over the rest.
    for (bool lower : {false, true}) {
        const Bidiagonal p = illPosed(lower, 30, 9, 7);
        Vec xtrue;
        ChoiceSettings s = ruleSettings(ChoiceRule::lcurve, p, xtrue);
        const Choice base = choose(p, s);
        s.rangeLow = 1e-300;
        s.rangeHigh = 1e300;
        const Choice wide = choose(p, s);
        ASSERT_EQ(wide.result.failure, ChoiceFailure::none);
        EXPECT_TRUE(sameDouble(wide.result.chosen.mu, base.result.chosen.mu));
        EXPECT_TRUE(sameDouble(wide.result.chosen.curvature, base.result.chosen.curvature));
        EXPECT_EQ(wide.result.edge, base.result.edge);
        EXPECT_EQ(wide.mu.front(), 1e-300);
        EXPECT_EQ(wide.mu.back(), 1e300);
        const double step = std::log(wide.mu[1] / wide.mu[0]);
        EXPECT_LE(std::fabs(std::log(wide.mu[std::size_t(wide.result.index)] / wide.result.chosen.mu)),
                  step / 2);
        // Beyond the top only: [the default's low end, s] again.
        s.rangeLow = base.mu.front();
        const Choice high = choose(p, s);
        EXPECT_TRUE(sameDouble(high.result.chosen.mu, base.result.chosen.mu));
        // A range whose part within the data holds no corner (from s/4 up):
        // the choice is flagged as on the edge, whichever end it takes.
        s.rangeLow = base.mu.back() / 4;
        const Choice none = choose(p, s);
        EXPECT_EQ(none.result.failure, ChoiceFailure::none);
        EXPECT_TRUE(none.result.edge) << none.result.chosen.mu;
    }
}

TEST(Choice, TheHybridStepsSearchPicksWhatTheFullGridPicks)
{
    // Branch and bound (GCV's rules) and bisection (the discrepancy) on the
    // grid give the full grid's choice bit for bit, whatever the previous
    // choice they start from, in fewer evaluations.
    int full = 0, followed = 0;
    for (std::uint64_t seed = 10; seed < 22; ++seed) {
        const bool lower = seed % 2 == 0;
        const Bidiagonal p = illPosed(lower, 20 + std::ptrdiff_t(seed), 4.0 + double(seed % 7), seed);
        Vec xtrue(p.gamma.size(), 0.5);
        for (ChoiceRule rule : {ChoiceRule::gcv, ChoiceRule::wgcv, ChoiceRule::discrepancy}) {
            ChoiceSettings s = ruleSettings(rule, p, xtrue);
            s.rows = seed % 3 == 0 ? 200 : 0;
            s.nullity = seed % 3 == 0 && seed % 2 == 0 ? 150 : seed % 4 == 1 ? 2 : 0;
            const Choice reference = choose(p, s);
            full += reference.result.gridBatches * 100;
            for (double previous : {0.0, 1e-12, reference.result.chosen.mu, 3.0}) {
                ChoiceSettings t = s;
                t.search = ChoiceSearch::follow;
                t.previous = previous;
                const Choice c = choose(p, t);
                EXPECT_TRUE(sameChoice(c.result, reference.result))
                    << "seed " << seed << " rule " << int(rule) << " previous " << previous;
                for (std::size_t i = 0; i < c.mu.size(); ++i) {
                    if (!std::isnan(c.rho[i])) {
                        ++followed;
                    }
                }
            }
        }
    }
    EXPECT_LT(followed, full * 4 / 2);  // the search evaluates under half the grid's points
}

TEST(Choice, NothingDependsOnTheThreads)
{
    const Bidiagonal p = illPosed(true, 3000, 10, 23);
    Vec xtrue(3000, 1.0);
    for (ChoiceRule rule : everyRule()) {
        ChoiceSettings s = ruleSettings(rule, p, xtrue);
        s.threads = 1;
        const Choice one = choose(p, s);
        for (int threads : {2, 3, 7, 0}) {
            s.threads = threads;
            const Choice c = choose(p, s);
            EXPECT_TRUE(sameChoice(c.result, one.result)) << "rule " << int(rule) << " threads " << threads;
            EXPECT_TRUE(sameDoubles(c.gcv, one.gcv));
        }
    }
}

TEST(Choice, EdgesFlatFunctionsAndFailures)
{
    const Bidiagonal p = illPosed(true, 30, 8, 24);
    // A GCV minimum beyond a grid that stops short: the grid's end, flagged,
    // not refined.
    ChoiceSettings s = settingsFor(ChoiceRule::gcv);
    s.rangeLow = 1e-12;
    s.rangeHigh = 1e-10;
    s.points = 5;
    Choice c = choose(p, s);
    EXPECT_TRUE(c.result.edge);
    EXPECT_EQ(c.result.how, ChoiceHow::edge);
    EXPECT_EQ(c.result.evaluations, 0);
    EXPECT_TRUE(c.result.chosen.mu == 1e-12 || c.result.chosen.mu == 1e-10);
    // The discrepancy's root below the grid is found all the same.
    ChoiceSettings d = settingsFor(ChoiceRule::discrepancy);
    d.target = c.result.rho0 * 1.0001;
    const Choice inside = choose(p, d);
    d.rangeLow = 1;
    d.rangeHigh = 10;
    const Choice beyond = choose(p, d);
    EXPECT_TRUE(beyond.result.edge && !inside.result.edge);
    EXPECT_EQ(beyond.result.how, ChoiceHow::rootBeyond);
    EXPECT_LE(std::fabs(beyond.result.chosen.mu - inside.result.chosen.mu), 1e-10 * inside.result.chosen.mu);
    // A flat GCV function: 20 steps of a problem of 1000 data counted as
    // rows, so that m - t hardly moves and G follows rho, which stays at
    // rho(0) below the smallest singular value (13 of the 16 decades).
    ChoiceSettings many = settingsFor(ChoiceRule::gcv);
    many.rows = 1000;
    EXPECT_TRUE(choose(illPosed(true, 20, 3, 26), many).result.flat);
    EXPECT_FALSE(choose(illPosed(true, 20, 3, 26), settingsFor(ChoiceRule::gcv)).result.flat);

    struct Failing {
        Bidiagonal problem;
        ChoiceSettings settings;
        ChoiceFailure failure;
        std::string message;
    };
    Bidiagonal zeroB = p;
    std::fill(zeroB.gamma.begin(), zeroB.gamma.end(), 0.0);
    std::fill(zeroB.delta.begin(), zeroB.delta.end(), 0.0);
    Bidiagonal zeroRhs = p;
    std::fill(zeroRhs.b.begin(), zeroRhs.b.end(), 0.0);
    ChoiceSettings high = settingsFor(ChoiceRule::discrepancy);
    high.target = 2.0 * c.result.bNorm;
    ChoiceSettings low = settingsFor(ChoiceRule::discrepancy);
    low.target = c.result.rho0 * (1 - 1e-12);  // apart from rho(0) only in the 12th digit
    ChoiceSettings nowhere = settingsFor(ChoiceRule::lcurve);
    nowhere.rangeLow = 1e300;
    nowhere.rangeHigh = 1e301;
    char lowText[200];
    std::snprintf(lowText, sizeof lowText, "tau*noise = %.13g is outside [rho(0), norm(b)) = [%.13g, %.13g)",
                  low.target, c.result.rho0, c.result.bNorm);
    const std::vector<Failing> cases = {
        {zeroB, settingsFor(ChoiceRule::gcv), ChoiceFailure::zeroB,
         "gamma and delta are all zero: B = 0 gives y = 0 for every mu, so no mu can be chosen."},
        {zeroRhs, settingsFor(ChoiceRule::lcurve), ChoiceFailure::zeroRhs,
         "b is zero: y = 0 for every mu, so no mu can be chosen."},
        {p, high, ChoiceFailure::targetOutside, "tau*noise = "},
        {p, low, ChoiceFailure::targetOutside, lowText},
        {p, nowhere, ChoiceFailure::noFiniteValue, "no mu of the grid [1e+300, 1e+301] gives a finite value"},
    };
    for (const Failing& k : cases) {
        const Choice r = choose(k.problem, k.settings);
        EXPECT_EQ(r.result.failure, k.failure) << k.message;
        EXPECT_EQ(std::string(r.result.message).substr(0, k.message.size()), k.message);
    }
    // Not strict: a target below rho(0) gives mu = 0, unattained.
    low.strict = false;
    const Choice u = choose(p, low);
    EXPECT_EQ(u.result.failure, ChoiceFailure::none);
    EXPECT_TRUE(u.result.unattained && u.result.chosen.mu == 0.0);
}

TEST(Choice, TheRulesHoldAtTheEdgesOfTheDoubleRange)
{
    // A wide range of the grid leaves the L-curve's corner where it is (the
    // curvature is NaN where eta underflows far out, which no pick takes);
    // b of norm 1e-160 or 1e+160, where rho^2 under- or overflows, changes
    // no rule's choice.
    const Bidiagonal p = illPosed(true, 40, 8, 25);
    Vec xtrue(40, 0.5);
    for (ChoiceRule rule : {ChoiceRule::lcurve, ChoiceRule::gcv}) {
        const Choice base = choose(p, settingsFor(rule));
        ChoiceSettings wide = settingsFor(rule);
        wide.rangeLow = 1e-300;
        wide.rangeHigh = 1e300;
        wide.points = 400;
        const Choice c = choose(p, wide);
        EXPECT_LE(std::fabs(c.result.chosen.mu - base.result.chosen.mu), 1e-6 * base.result.chosen.mu)
            << int(rule) << ": " << c.result.chosen.mu << " against " << base.result.chosen.mu;
    }
    for (double scale : {1e-160, 1e-155, 1e155, 1e160}) {
        Bidiagonal q = p;
        for (double& v : q.b)
            v *= scale;
        Vec xq(xtrue);
        for (double& v : xq)
            v *= scale;
        for (ChoiceRule rule : everyRule()) {
            const ChoiceSettings s = ruleSettings(rule, p, xtrue);
            ChoiceSettings t = s;
            t.target = s.target * scale;
            t.xtrue = xq.data();
            const Choice base = choose(p, s);
            const Choice c = choose(q, t);
            EXPECT_EQ(c.result.failure, ChoiceFailure::none);
            // Not powers of two: the same optimum to the resolution its
            // function allows, sqrt(eps) or so where it is flat.
            EXPECT_LE(std::fabs(c.result.chosen.mu - base.result.chosen.mu), 1e-6 * base.result.chosen.mu)
                << scale << " rule " << int(rule);
        }
    }
}

// The flat flag on synthetic grids: within 1% of the best (1% exactly
// counts) over more than half the coarse points; points not evaluated and
// values that are not finite do not count; the best is every evaluated
// point's, coarse or not.
TEST(Choice, FlatWhereMoreThanHalfTheCoarsePointsAreWithinOnePerCentOfTheBest)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto grid = [](std::initializer_list<std::pair<int, double>> runs) {
        Vec v;
        for (const auto& r : runs)
            v.insert(v.end(), std::size_t(r.first), r.second);
        return v;
    };
    struct Case {
        const char* name;
        Vec objective;
        Vec mu;  // empty: every point evaluated
        bool flat;
    };
    // 12 points: every point is a coarse one.
    Vec missingFive(12, 1.0);
    std::fill(missingFive.begin() + 7, missingFive.end(), nan);
    const Case cases[] = {
        {"1% exactly", grid({{1, 100}, {6, 101}, {5, 200}}), {}, true},
        {"1.5%", grid({{1, 100}, {6, 101.5}, {5, 200}}), {}, false},
        {"just over 1%", grid({{1, 100}, {6, std::nextafter(101.0, 102.0)}, {5, 200}}), {}, false},
        {"exactly half", grid({{1, 100}, {5, 101}, {6, 200}}), {}, false},
        {"the far points not evaluated", grid({{1, 100}, {6, 101}, {5, 200}}), missingFive, true},
        {"the far points NaN and Inf", grid({{1, 100}, {6, 101}, {3, nan}, {2, inf}}), {}, true},
        {"a negative best (the L-curve)", grid({{1, -2}, {6, -1.99}, {5, -1}}), {}, true},
        {"nothing finite", grid({{12, nan}}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec mu = c.mu.empty() ? Vec(c.objective.size(), 1.0) : c.mu;
        EXPECT_EQ(
            bandqr::detail::gridIsFlat(std::ptrdiff_t(c.objective.size()), mu.data(), c.objective.data()),
            c.flat);
    }
    // 100 points, the coarse ones every 9th and the last: level there, and a
    // narrow minimum between two of them makes it not flat.
    ASSERT_EQ(coarseStep(100), 9);
    Vec level(100, 1.0);
    EXPECT_TRUE(bandqr::detail::gridIsFlat(100, Vec(100, 1.0).data(), level.data()));
    level[5] = 0.5;
    EXPECT_FALSE(bandqr::detail::gridIsFlat(100, Vec(100, 1.0).data(), level.data()));
}

}  // namespace
