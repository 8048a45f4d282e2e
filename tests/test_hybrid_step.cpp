// SPDX-License-Identifier: BSD-3-Clause
//
// A hybrid run's steps (hybridStep.h) on the leading parts of a bidiagonal
// as Golub-Kahan makes them, against independent computations:
//   each step's mu is the choice of chooseMu on B_j with the whole grid;
//   G_j, the adaptive weight's running mean and the error from the
//   projection against long-double SVDs of each B_j;
//   the stopping rules stop where their definitions say, independently
//   evaluated on the rows, and return the step they say;
//   b scaled by a power of two changes no step's mu nor any decision.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../reference/bidiagonalSvd.h"
#include "choose.h"
#include "hybridStep.h"
#include "testing.h"

using namespace bandqr;

namespace {

using Vec = std::vector<double>;

// y(mu) of B's long-double SVD: V*diag(s/(s^2 + mu^2))*bh.
std::vector<long double> svdSolution(const BidiagonalSvd& svd, long double mu)
{
    std::vector<long double> y(svd.n, 0.0L);
    for (std::size_t i = 0; i < svd.n; ++i) {
        const long double f = svd.s[i] * svd.bh[i] / (svd.s[i] * svd.s[i] + mu * mu);
        for (std::size_t r = 0; r < svd.n; ++r) {
            y[r] += svd.V[r + i * svd.n] * f;
        }
    }
    return y;
}

struct Steps {
    std::vector<Vec> rows;  // a row per step
    std::vector<HybridDecision> decisions;
};

// Gamma, delta of a noisy problem's Golub-Kahan steps: decaying to a
// floor, the noise keeping delta off zero.
Steps runSteps(const HybridSettings& s, const Vec& gamma, const Vec& delta, double beta1, std::ptrdiff_t k,
               const Vec* c = nullptr)
{
    Steps r;
    Vec history;
    for (std::ptrdiff_t j = 1; j <= k; ++j) {
        Vec b(std::size_t(j + 1), 0.0);
        b[0] = beta1;
        // The history column-major, (j-1)-by-columns.
        Vec h(std::size_t((j - 1) * historyColumns));
        for (std::ptrdiff_t i = 0; i < j - 1; ++i) {
            for (int col = 0; col < historyColumns; ++col) {
                h[std::size_t(i + col * (j - 1))] = r.rows[std::size_t(i)][std::size_t(col)];
            }
        }
        HybridSettings step = s;
        if (c != nullptr) {
            step.projection = c->data();
        }
        Vec row(historyColumns);
        HybridDecision d;
        ChoiceResult result;
        Vec work(hybridStepWorkSize(j, s.choice.points, s.choice.threads));
        EXPECT_EQ(0, hybridStep(j, gamma.data(), delta.data(), b.data(), step, h.data(), row.data(), d,
                                result, work.data()));
        EXPECT_EQ(result.failure, ChoiceFailure::none);
        r.rows.push_back(row);
        r.decisions.push_back(d);
        if (d.stop) {
            break;
        }
    }
    return r;
}

BidiagonalSvd svdOf(const Vec& gamma, const Vec& delta, double beta1, std::ptrdiff_t j)
{
    Vec b(std::size_t(j + 1), 0.0);
    b[0] = beta1;
    return bidiagonalSvd(true, Vec(gamma.begin(), gamma.begin() + j), Vec(delta.begin(), delta.begin() + j),
                         b);
}

HybridSettings settingsFor(ChoiceRule rule, HybridStop stop, double dataRows)
{
    HybridSettings s;
    s.choice.rule = rule;
    s.choice.weight = rule == ChoiceRule::wgcv ? 0.0 : 1.0;
    s.stop = stop;
    s.dataRows = dataRows;
    return s;
}

TEST(HybridStep, EachStepAgainstTheSvdOfItsBidiagonal)
{
    const std::ptrdiff_t k = 30;
    Vec gamma, delta;
    noisyBidiagonal(k, gamma, delta);
    const double beta1 = 2.0, m = 500;
    Vec c(static_cast<std::size_t>(k), 0.0);
    for (std::ptrdiff_t i = 0; i < k; ++i) {
        c[std::size_t(i)] = std::cos(double(i)) * std::exp(-0.1 * double(i));
    }
    HybridSettings s = settingsFor(ChoiceRule::wgcv, HybridStop::none, m);
    s.xtrueNorm = 3.0;
    const Steps r = runSteps(s, gamma, delta, beta1, k, &c);
    ASSERT_EQ(std::ptrdiff_t(r.rows.size()), k);
    double weightSum = 0;
    for (std::ptrdiff_t j = 1; j <= k; ++j) {
        SCOPED_TRACE(::testing::Message() << "step " << j);
        const Vec& row = r.rows[std::size_t(j - 1)];
        const BidiagonalSvd svd = svdOf(gamma, delta, beta1, j);
        const long double mu = row[historyMu];
        // The weight: the mean of min(1, omega_i), omega at sigma_min(B_i).
        const long double smallest = *std::min_element(svd.s.begin(), svd.s.end());
        weightSum += std::min(1.0, double(svdOmega(svd, smallest, double(j + 1))));
        EXPECT_LE(std::fabs(row[historyWeight] - weightSum / double(j)), 1e-9 * row[historyWeight]);
        // mu: the choice of chooseMu on B_j with the whole grid.
        ChoiceSettings full = s.choice;
        full.weight = row[historyWeight];
        full.tolerance = s.stepTolerance;
        Vec b(std::size_t(j + 1), 0.0);
        b[0] = beta1;
        ChoiceResult result;
        Vec work(chooseWorkSize(true, j, full.points, 0));
        const ChoiceGrid none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        ASSERT_EQ(0,
                  chooseMu(true, j, gamma.data(), delta.data(), b.data(), full, none, result, work.data()));
        EXPECT_TRUE(sameDouble(row[historyMu], result.chosen.mu));
        // G_j with the rows of A, and the error from the projection.
        const SvdQuantities q = svdQuantities(svd, mu);
        const long double G = q.rho * q.rho / ((m - q.t) * (m - q.t));
        EXPECT_LE(std::fabs(row[historyG] - double(G)), 1e-10 * double(G));
        const Vec cj(c.begin(), c.begin() + j);
        const long double squared = svdSquaredError(svd, mu, cj);
        long double c2 = 0;
        for (double v : cj)
            c2 += (long double)v * v;
        const double error = double(std::sqrt(squared + 9.0L - c2) / 3.0L);
        EXPECT_LE(std::fabs(row[historyError] - error), 1e-10 * error);
    }
}

// A null-space component's degrees of freedom come off the rows of A in
// G of the whole problem, G_j = rho_j^2/(m - nullity - t_j)^2, and not off
// the projected count j + 1 that the step's choice uses: its mu is the same.
TEST(HybridStep, GOfTheWholeProblemCountsTheNullity)
{
    const std::ptrdiff_t k = 12;
    Vec gamma, delta;
    noisyBidiagonal(k, gamma, delta);
    const double beta1 = 2.0, m = 40, nullity = 4;
    const HybridSettings plain = settingsFor(ChoiceRule::gcv, HybridStop::none, m);
    HybridSettings s = plain;
    s.choice.nullity = nullity;
    const Steps without = runSteps(plain, gamma, delta, beta1, k);
    const Steps with = runSteps(s, gamma, delta, beta1, k);
    ASSERT_EQ(std::ptrdiff_t(with.rows.size()), k);
    for (std::ptrdiff_t j = 1; j <= k; ++j) {
        SCOPED_TRACE(::testing::Message() << "step " << j);
        const Vec& row = with.rows[std::size_t(j - 1)];
        EXPECT_TRUE(sameDouble(row[historyMu], without.rows[std::size_t(j - 1)][historyMu]));
        const SvdQuantities q = svdQuantities(svdOf(gamma, delta, beta1, j), row[historyMu]);
        const long double d = m - nullity - q.t;
        EXPECT_LE(std::fabs(row[historyG] - double(q.rho * q.rho / (d * d))), 1e-10 * row[historyG]);
    }
}

TEST(HybridStep, StoppingRulesStopWhereTheirDefinitionsSay)
{
    const std::ptrdiff_t k = 40;
    Vec gamma, delta;
    noisyBidiagonal(k, gamma, delta);
    const double beta1 = 2.0, m = 300;
    // GCV: from the first step after step 1 that damps about half a filter factor (1/2 -
    // 1/16) off its grid's edge, flat to stoptol against the step before's G, no new
    // smallest G for `window` steps, or a damping fallen below a hundredth
    // of the step before's or a choice fallen to its grid's lower edge.
    // (G falls by 50-85 % a step on this fixture: the tolerances make the
    // flat test fire at an early and at a late step.)
    for (double tolerance : {0.75, 0.62}) {
        HybridSettings s = settingsFor(ChoiceRule::gcv, HybridStop::gcv, m);
        s.stopTolerance = tolerance;
        const Steps r = runSteps(s, gamma, delta, beta1, k);
        const std::ptrdiff_t steps = std::ptrdiff_t(r.rows.size());
        auto damping = [&](std::ptrdiff_t j) { return r.rows[std::size_t(j)][historyResidualTrace] - 1.0; };
        auto G = [&](std::ptrdiff_t j) { return r.rows[std::size_t(j)][historyG]; };
        std::ptrdiff_t first = -1, expected = -1, best = -1;
        for (std::ptrdiff_t j = 0; j < steps && expected < 0; ++j) {
            const Vec& row = r.rows[std::size_t(j)];
            if (first < 0 && ((j > 0 && damping(j) >= 0.4375) || j + 1 >= 10) && row[historyEdge] == 0.0)
                first = j;
            if (first < 0 || j == first) {
                best = first;
                continue;
            }
            const bool collapsed = damping(j) < damping(j - 1) / 100 ||
                                   (row[historyEdge] == 1.0 &&
                                    row[historyMu] < r.rows[std::size_t(j - 1)][historyMu]);
            if (!collapsed && G(j) < G(best))
                best = j;
            const double change = std::fabs(G(j) - G(j - 1)) / G(j - 1);
            if (collapsed || change < tolerance || j - best >= 3)
                expected = j;
        }
        ASSERT_GE(expected, 0) << "the rule never stops in " << k << " steps";
        EXPECT_EQ(steps - 1, expected);
        EXPECT_TRUE(r.decisions.back().stop && r.decisions.back().reason == HybridStop::gcv);
        EXPECT_EQ(r.decisions.back().best, best);
    }
    // The discrepancy: the first step that attains the target and whose
    // solution at its mu has settled, a change below 1e-4 from the step
    // before's projection at the same mu; mu = 0 and unattained before the
    // target is attained.
    HybridSettings d = settingsFor(ChoiceRule::discrepancy, HybridStop::discrepancy, m);
    const BidiagonalSvd last = svdOf(gamma, delta, beta1, 20);
    d.choice.target = double(svdQuantities(last, 0).rho) * 1.5;
    const Steps r = runSteps(d, gamma, delta, beta1, k);
    const std::ptrdiff_t stop = std::ptrdiff_t(r.rows.size());
    ASSERT_LT(stop, k);
    std::ptrdiff_t attained = -1;
    for (std::ptrdiff_t j = 0; j < stop; ++j) {
        const Vec& row = r.rows[std::size_t(j)];
        if (row[historyUnattained] == 1.0) {
            EXPECT_EQ(attained, -1) << j;
            EXPECT_EQ(row[historyMu], 0.0);
            continue;
        }
        if (attained < 0)
            attained = j;
        EXPECT_LE(std::fabs(row[historyRho] - d.choice.target), 1e-12 * d.choice.target + 8e-16 * beta1);
        if (j == 0) {
            EXPECT_TRUE(std::isnan(row[historyChange]));
            continue;
        }
        // The change at mu_j from the long-double solutions of B_j and B_(j-1).
        const long double mu = row[historyMu];
        const std::vector<long double> y = svdSolution(svdOf(gamma, delta, beta1, j + 1), mu);
        std::vector<long double> before = svdSolution(svdOf(gamma, delta, beta1, j), mu);
        before.push_back(0.0L);
        long double d2 = 0, y2 = 0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            d2 += (y[i] - before[i]) * (y[i] - before[i]);
            y2 += y[i] * y[i];
        }
        const double change = double(std::sqrt(d2 / y2));
        EXPECT_LE(std::fabs(row[historyChange] - change), 1e-6 * change) << j;
        EXPECT_EQ(change < 1e-4, j == stop - 1) << j << ": change " << change;
    }
    EXPECT_GE(attained, 0);
    EXPECT_LT(attained, stop - 1) << "the first step that attains it has not settled";
    EXPECT_TRUE(r.decisions.back().stop && r.decisions.back().reason == HybridStop::discrepancy);
    EXPECT_EQ(r.decisions.back().best, stop - 1);
    // With a fixed mu, the first step that meets the target stops the run.
    HybridSettings f = settingsFor(ChoiceRule::fixed, HybridStop::discrepancy, m);
    f.choice.target = d.choice.target;
    const Steps rf = runSteps(f, gamma, delta, beta1, k);
    for (std::size_t j = 0; j + 1 < rf.rows.size(); ++j) {
        EXPECT_GT(rf.rows[j][historyRho], f.choice.target) << j;
    }
    EXPECT_LE(rf.rows.back()[historyRho], f.choice.target);
    // The change: the first step after the first whose change is below tol.
    HybridSettings c = settingsFor(ChoiceRule::lcurve, HybridStop::change, m);
    c.stopTolerance = 1e-3;
    const Steps rc = runSteps(c, gamma, delta, beta1, k);
    for (std::size_t j = 1; j + 1 < rc.rows.size(); ++j) {
        EXPECT_GE(rc.rows[j][historyChange], 1e-3) << j;
    }
    EXPECT_LT(rc.rows.back()[historyChange], 1e-3);
    EXPECT_TRUE(std::isnan(rc.rows.front()[historyChange]));
}

// The history of steps 1..j-1 of a run, column-major, (j-1)-by-columns.
Vec historyBefore(const Steps& r, std::ptrdiff_t j)
{
    Vec h(std::size_t((j - 1) * historyColumns));
    for (std::ptrdiff_t i = 0; i < j - 1; ++i) {
        for (int col = 0; col < historyColumns; ++col) {
            h[std::size_t(i + col * (j - 1))] = r.rows[std::size_t(i)][std::size_t(col)];
        }
    }
    return h;
}

TEST(HybridStep, StepChoiceIsTheStepsOwnWithItsWholeGrid)
{
    // The returned step's choice made again from the history before it:
    // the step's mu, flags and value bit for bit, and on the grid the
    // values chooseMu gives for the whole grid with the step's settings.
    const std::ptrdiff_t k = 20;
    Vec gamma, delta;
    noisyBidiagonal(k, gamma, delta);
    const double beta1 = 2.0;
    Vec c(static_cast<std::size_t>(k));
    for (std::ptrdiff_t i = 0; i < k; ++i) {
        c[std::size_t(i)] = std::sin(double(i) + 1.0) / double(i + 1);
    }
    for (ChoiceRule rule : {ChoiceRule::wgcv, ChoiceRule::gcv, ChoiceRule::lcurve, ChoiceRule::optimal}) {
        HybridSettings s = settingsFor(rule, HybridStop::none, 400);
        s.xtrueNorm = 2.0;
        const Steps r = runSteps(s, gamma, delta, beta1, k, &c);
        for (std::ptrdiff_t j : {1, 7, 20}) {
            SCOPED_TRACE(::testing::Message() << "rule " << int(rule) << " step " << j);
            const Vec& row = r.rows[std::size_t(j - 1)];
            const Vec h = historyBefore(r, j);
            Vec b(std::size_t(j + 1), 0.0);
            b[0] = beta1;
            HybridSettings step = s;
            step.projection = c.data();
            const std::ptrdiff_t P = s.choice.points;
            Vec values(std::size_t(8 * P), -1.0);
            const ChoiceGrid grid{&values[0],     &values[P],     &values[2 * P], &values[3 * P],
                                  &values[4 * P], &values[5 * P], &values[6 * P], &values[7 * P]};
            ChoiceResult own;
            Vec work(hybridStepWorkSize(j, P, 0));
            ASSERT_EQ(0, hybridStepChoice(j, gamma.data(), delta.data(), b.data(), step, h.data(), grid, own,
                                          work.data()));
            EXPECT_TRUE(sameDouble(own.chosen.mu, row[historyMu]));
            EXPECT_TRUE(sameDouble(own.chosen.rho, row[historyRho]));
            EXPECT_TRUE(sameDouble(own.weight, row[historyWeight]));
            EXPECT_EQ(own.edge, row[historyEdge] == 1.0);
            EXPECT_EQ(own.flat, row[historyFlat] == 1.0);
            if (rule == ChoiceRule::optimal) {
                EXPECT_TRUE(sameDouble(own.chosen.value, row[historyError]));
            }
            // The grid: chooseMu's whole grid with the weight the step used
            // and, for 'optimal', ||x_true||^2 - ||c||^2 outside.
            ChoiceSettings whole = s.choice;
            whole.weight = rule == ChoiceRule::wgcv ? row[historyWeight] : whole.weight;
            whole.tolerance = s.stepTolerance;
            whole.strict = false;
            whole.xtrue = c.data();
            double c2 = 0.0;
            for (std::ptrdiff_t i = 0; i < j; ++i) {
                c2 += c[std::size_t(i)] * c[std::size_t(i)];
            }
            whole.outside = 4.0 - c2;
            Vec expected(std::size_t(8 * P), -1.0);
            const ChoiceGrid reference{&expected[0],     &expected[P],     &expected[2 * P],
                                       &expected[3 * P], &expected[4 * P], &expected[5 * P],
                                       &expected[6 * P], &expected[7 * P]};
            ChoiceResult result;
            Vec work2(chooseWorkSize(true, j, P, 0));
            ASSERT_EQ(0, chooseMu(true, j, gamma.data(), delta.data(), b.data(), whole, reference, result,
                                  work2.data()));
            for (std::size_t i = 0; i < values.size(); ++i) {
                ASSERT_TRUE(sameDouble(values[i], expected[i])) << "grid entry " << i;
            }
        }
    }
}

TEST(HybridStep, CollapsedWhereTheDampingFallsFarBelowTheStepsBefore)
{
    // Step 12 after histories whose largest damping d = (mB - t) - 1 is set
    // by hand in one row: collapsed where the step's own damping (from the
    // long-double SVD of B_12 at its mu) is below a hundredth of that
    // largest and the largest is at least 1, for the rules that choose mu
    // from the data alone; never for a choice made with the noise, the true
    // solution or a fixed mu.
    const std::ptrdiff_t j = 12;
    Vec gamma, delta;
    noisyBidiagonal(j, gamma, delta);
    const double beta1 = 1.0;
    Vec c(static_cast<std::size_t>(j), 0.1);
    for (ChoiceRule rule : {ChoiceRule::gcv, ChoiceRule::wgcv, ChoiceRule::lcurve, ChoiceRule::optimal,
                            ChoiceRule::fixed, ChoiceRule::discrepancy}) {
        HybridSettings s = settingsFor(rule, HybridStop::none, 60);
        s.choice.mu = 1e-3;
        s.choice.target = 1e-3;
        s.xtrueNorm = 1.0;
        const Vec* projection = rule == ChoiceRule::optimal ? &c : nullptr;
        const Steps r = runSteps(s, gamma, delta, beta1, j - 1, projection);
        const bool judged = rule == ChoiceRule::gcv || rule == ChoiceRule::wgcv || rule == ChoiceRule::lcurve;
        for (double largest : {0.0, 0.9, 1.0, 50.0, 1e6}) {
            SCOPED_TRACE(::testing::Message() << "rule " << int(rule) << ", largest damping " << largest);
            Vec h = historyBefore(Steps{r.rows, r.decisions}, j);
            for (std::ptrdiff_t i = 0; i < j - 1; ++i) {
                h[std::size_t(i + historyResidualTrace * (j - 1))] = 1.0 + (i == 4 ? largest : 0.0);
            }
            Vec b(std::size_t(j + 1), 0.0);
            b[0] = beta1;
            HybridSettings step = s;
            step.projection = projection != nullptr ? c.data() : nullptr;
            Vec row(historyColumns), work(hybridStepWorkSize(j, s.choice.points, 0));
            HybridDecision d;
            ChoiceResult result;
            ASSERT_EQ(0, hybridStep(j, gamma.data(), delta.data(), b.data(), step, h.data(), row.data(), d,
                                    result, work.data()));
            const BidiagonalSvd svd = svdOf(gamma, delta, beta1, j);
            const long double mu = row[historyMu];
            long double damping = 0;
            for (std::size_t i = 0; i < svd.n; ++i) {
                damping += mu * mu / (svd.s[i] * svd.s[i] + mu * mu);
            }
            // (no case within rounding of the threshold)
            ASSERT_GT(std::fabs(damping - largest / 100.0L), 1e-9L) << "damping " << double(damping);
            const bool expected = judged && largest >= 1.0 && damping < largest / 100.0;
            EXPECT_EQ(row[historyCollapsed], expected ? 1.0 : 0.0) << "damping " << double(damping);
        }
    }
}

TEST(HybridStep, BScaledByPowersOfTwoChangesNoStep)
{
    const std::ptrdiff_t k = 25;
    Vec gamma, delta;
    noisyBidiagonal(k, gamma, delta);
    for (ChoiceRule rule : {ChoiceRule::wgcv, ChoiceRule::gcv}) {
        const HybridSettings s = settingsFor(rule, HybridStop::gcv, 200);
        const Steps base = runSteps(s, gamma, delta, 1.0, k);
        for (int e : {-1000, 1000}) {
            const Steps r = runSteps(s, gamma, delta, std::ldexp(1.0, e), k);
            ASSERT_EQ(r.rows.size(), base.rows.size()) << e;
            for (std::size_t j = 0; j < r.rows.size(); ++j) {
                EXPECT_TRUE(sameDouble(r.rows[j][historyMu], base.rows[j][historyMu])) << e << " step " << j;
            }
            EXPECT_EQ(r.decisions.back().best, base.decisions.back().best);
        }
    }
}

}  // namespace
