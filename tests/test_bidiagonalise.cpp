// SPDX-License-Identifier: BSD-3-Clause
//
// The Golub-Kahan driver against dense products: A*V = U*B, the
// orthogonality each mode promises, the breakdowns, b = 0, k beyond
// min(m, n), and the state's checks.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "bidiagonalise.h"
#include "testing.h"

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double eps = std::numeric_limits<double>::epsilon();

struct Dense {
    std::size_t m, n;
    Vec a;  // column-major
    double at(std::size_t i, std::size_t j) const { return a[j * m + i]; }
};

// A run answered by dense products in long double, the bases stored as a
// host would store them.
struct GkbRun {
    Vec alpha, beta, U, V;
    double beta1;
    std::size_t steps;
    int stop;
    double inner, reorthogonalised;
};

GkbRun bidiagonalise(const Dense& A, const Vec& b, double k, double fullSteps, bool partial)
{
    const std::size_t m = A.m, n = A.n;
    const std::size_t kmax = bandqr::bidiagonaliseSteps(m, n, k);
    Vec state(bandqr::bidiagonaliseStateLength(kmax), -1.0);
    Vec U((kmax + 1) * m, 0.0), V(kmax * n, 0.0);
    Vec x = b;
    int ask = bandqr::bidiagonaliseStart(state.data(), m, n, k, fullSteps, partial, true, x.data());
    std::copy(x.begin(), x.end(), U.begin());
    std::size_t j = 0;
    while (ask != bandqr::bidiagonaliseDone) {
        EXPECT_TRUE(bandqr::bidiagonaliseStateOk(state.data(), state.size()));
        Vec y;
        if (ask == bandqr::bidiagonaliseTimesT) {
            ++j;
            for (std::size_t c = 0; c < n; ++c) {
                long double s = 0;
                for (std::size_t i = 0; i < m; ++i) {
                    s += (long double)A.at(i, c) * x[i];
                }
                y.push_back(double(s));
            }
        } else {
            for (std::size_t i = 0; i < m; ++i) {
                long double s = 0;
                for (std::size_t c = 0; c < n; ++c) {
                    s += (long double)A.at(i, c) * x[c];
                }
                y.push_back(double(s));
            }
        }
        const int asked = ask;
        x = y;
        ask = bandqr::bidiagonaliseAdvance(state.data(), U.data(), V.data(), x.data());
        if (asked == bandqr::bidiagonaliseTimesT && ask == bandqr::bidiagonaliseTimes) {
            std::copy(x.begin(), x.end(), V.begin() + std::ptrdiff_t((j - 1) * n));
        } else if (asked == bandqr::bidiagonaliseTimes && bandqr::bidiagonaliseStepsDone(state.data()) == j) {
            std::copy(x.begin(), x.end(), U.begin() + std::ptrdiff_t(j * m));
        }
    }
    GkbRun r;
    r.steps = bandqr::bidiagonaliseStepsDone(state.data());
    r.alpha.assign(bandqr::bidiagonaliseAlpha(state.data()),
                   bandqr::bidiagonaliseAlpha(state.data()) + r.steps);
    r.beta.assign(bandqr::bidiagonaliseBeta(state.data()), bandqr::bidiagonaliseBeta(state.data()) + r.steps);
    r.U.assign(U.begin(), U.begin() + std::ptrdiff_t((r.steps + 1) * m));
    r.V.assign(V.begin(), V.begin() + std::ptrdiff_t(r.steps * n));
    r.beta1 = bandqr::bidiagonaliseBeta1(state.data());
    r.stop = bandqr::bidiagonaliseStop(state.data());
    r.inner = bandqr::bidiagonaliseInnerProducts(state.data());
    r.reorthogonalised = bandqr::bidiagonaliseReorthogonalised(state.data());
    return r;
}

// max |Q'*Q - I| over the first c columns of Q (rows rows).
double orthogonalityLoss(const Vec& Q, std::size_t rows, std::size_t c)
{
    double worst = 0;
    for (std::size_t i = 0; i < c; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            long double s = 0;
            for (std::size_t r = 0; r < rows; ++r) {
                s += (long double)Q[i * rows + r] * Q[j * rows + r];
            }
            worst = std::max(worst, std::fabs(double(s) - (i == j ? 1.0 : 0.0)));
        }
    }
    return worst;
}

// max |A*V - U*B| / ||A||_F, B lower bidiagonal (steps+1)-by-steps.
double relationResidual(const Dense& A, const GkbRun& r)
{
    long double normA = 0;
    for (double e : A.a) {
        normA += (long double)e * e;
    }
    double worst = 0;
    for (std::size_t j = 0; j < r.steps; ++j) {
        for (std::size_t i = 0; i < A.m; ++i) {
            long double av = 0;
            for (std::size_t c = 0; c < A.n; ++c) {
                av += (long double)A.at(i, c) * r.V[j * A.n + c];
            }
            const long double ub = (long double)r.U[j * A.m + i] * r.alpha[j] +
                                   (long double)r.U[(j + 1) * A.m + i] * r.beta[j];
            worst = std::max(worst, double(std::fabs(av - ub)));
        }
    }
    return worst / double(std::sqrt(normA));
}

// The Gaussian blur of width sigma on n points: severely ill-posed, its
// singular values converge at every step, so that plain Golub-Kahan loses
// orthogonality within a few dozen steps.
Dense blur(std::size_t n, double sigma)
{
    Dense A{n, n, Vec(n * n)};
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const double d = (double(i) - double(j)) / double(n);
            A.a[j * n + i] = std::exp(-d * d / (2 * sigma * sigma)) / double(n);
        }
    }
    return A;
}

Dense random(std::size_t m, std::size_t n, unsigned seed)
{
    std::mt19937_64 g(seed);
    std::normal_distribution<double> d;
    Dense A{m, n, Vec(m * n)};
    for (double& e : A.a) {
        e = d(g);
    }
    return A;
}

Vec ones(std::size_t m)
{
    return Vec(m, 1.0);
}

struct ModeCase {
    const char* what;
    double fullSteps;
    bool partial;
    double orthogonality;  // the bound on the loss of U and V
    double residual;       // a partial pass removes up to sqrt(eps) of a vector
};

TEST(Bidiagonalise, EachModeKeepsTheRelationAndItsOrthogonality)
{
    const Dense A = blur(160, 0.03);
    const ModeCase cases[] = {
        {"full", inf, false, 50 * eps, 1e-14},
        {"partial", 0, true, std::sqrt(eps), 1e-10},
        {"full to step 30, then partial", 30, true, std::sqrt(eps), 1e-10},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const GkbRun r = bidiagonalise(A, ones(160), 70, c.fullSteps, c.partial);
        ASSERT_EQ(r.steps, 70u);
        EXPECT_EQ(r.stop, bandqr::bidiagonaliseStopK);
        EXPECT_LT(relationResidual(A, r), c.residual);
        EXPECT_LT(orthogonalityLoss(r.U, 160, r.steps + 1), c.orthogonality);
        EXPECT_LT(orthogonalityLoss(r.V, 160, r.steps), c.orthogonality);
        EXPECT_GT(r.inner, 0);
    }
    // The plain recurrence keeps the relation but loses orthogonality, which
    // is what the bounds of the partial run must have caught.
    const GkbRun plain = bidiagonalise(A, ones(160), 70, 0, false);
    EXPECT_LT(relationResidual(A, plain), 1e-13);
    EXPECT_GT(orthogonalityLoss(plain.V, 160, plain.steps), 0.1);
    EXPECT_EQ(plain.inner, 0);
    const GkbRun partial = bidiagonalise(A, ones(160), 70, 0, true);
    EXPECT_GT(partial.reorthogonalised, 0);
    const GkbRun full = bidiagonalise(A, ones(160), 70, inf, false);
    EXPECT_LT(partial.inner, full.inner);
}

TEST(Bidiagonalise, FullSwitchedToPartialIsFullBitForBitUpToTheSwitch)
{
    const Dense A = blur(100, 0.05);
    const GkbRun full = bidiagonalise(A, ones(100), 40, inf, false);
    const GkbRun switched = bidiagonalise(A, ones(100), 70, 40, true);
    const Vec a(switched.alpha.begin(), switched.alpha.begin() + 40);
    const Vec b(switched.beta.begin(), switched.beta.begin() + 40);
    EXPECT_TRUE(sameDoubles(a, full.alpha));
    EXPECT_TRUE(sameDoubles(b, full.beta));
    EXPECT_TRUE(sameDoubles(Vec(switched.V.begin(), switched.V.begin() + 40 * 100), full.V));
}

TEST(Bidiagonalise, AllStepsOfASquareAKeepItsFrobeniusNorm)
{
    // n steps, full: V is n-by-n orthogonal and U'*A*V = B, so ||B||_F =
    // ||A||_F; m > n rows leave U one column short of square.
    for (std::size_t m : {30u, 45u}) {
        const Dense A = random(m, 30, 7);
        const GkbRun r = bidiagonalise(A, ones(m), 30, inf, false);
        ASSERT_EQ(r.steps, 30u);
        long double normA = 0, normB = 0;
        for (double e : A.a) {
            normA += (long double)e * e;
        }
        for (std::size_t j = 0; j < r.steps; ++j) {
            normB += (long double)r.alpha[j] * r.alpha[j] + (long double)r.beta[j] * r.beta[j];
        }
        EXPECT_NEAR(double(std::sqrt(normB / normA)), 1.0, 1e-13);
        EXPECT_LT(orthogonalityLoss(r.V, 30, 30), 50 * eps);
    }
}

TEST(Bidiagonalise, BreakdownsZeroRightHandSideAndTooManySteps)
{
    // b in an invariant subspace of A = diag(1, 2, 3, 4, 5, 6): two steps
    // span it, beta(2) vanishes, and U(:,3) completes U orthonormally.
    Dense D{6, 6, Vec(36, 0.0)};
    for (std::size_t i = 0; i < 6; ++i) {
        D.a[i * 6 + i] = double(i + 1);
    }
    const GkbRun beta = bidiagonalise(D, {1, 1, 0, 0, 0, 0}, 5, inf, false);
    EXPECT_EQ(beta.stop, bandqr::bidiagonaliseStopBeta);
    EXPECT_EQ(beta.steps, 2u);
    EXPECT_EQ(beta.beta[1], 0.0);
    EXPECT_LT(orthogonalityLoss(beta.U, 6, 3), 10 * eps);
    EXPECT_LT(relationResidual(D, beta), 1e-15);
    // b orthogonal to the range of A: no step at all.
    Dense R = D;
    R.a[0] = 0;
    const GkbRun alpha = bidiagonalise(R, {1, 0, 0, 0, 0, 0}, 5, inf, true);
    EXPECT_EQ(alpha.stop, bandqr::bidiagonaliseStopAlpha);
    EXPECT_EQ(alpha.steps, 0u);
    // b = 0: nothing asked for.
    const GkbRun zero = bidiagonalise(D, Vec(6, 0.0), 5, 0, false);
    EXPECT_EQ(zero.stop, bandqr::bidiagonaliseStopB);
    EXPECT_EQ(zero.steps, 0u);
    EXPECT_EQ(zero.beta1, 0.0);
    // k beyond min(m, n) and k = Inf stop at min(m, n), 'size'; k = min(m, n) is 'k'.
    const Dense W = random(8, 5, 3);
    const GkbRun tall = bidiagonalise(W, ones(8), 9, inf, false);
    EXPECT_EQ(tall.steps, 5u);
    EXPECT_EQ(tall.stop, bandqr::bidiagonaliseStopSize);
    EXPECT_EQ(bidiagonalise(W, ones(8), inf, inf, false).stop, bandqr::bidiagonaliseStopSize);
    EXPECT_EQ(bidiagonalise(W, ones(8), 5, inf, false).stop, bandqr::bidiagonaliseStopK);
    EXPECT_EQ(bandqr::bidiagonaliseSteps(5, 8, inf), 5u);
    // k = Inf: the bases' budget of 2^27 doubles.
    EXPECT_EQ(bandqr::bidiagonaliseSteps(1u << 20, 1u << 20, inf), 63u);
}

TEST(Bidiagonalise, AScaledByAPowerOfTwoGivesTheScaledRunBitForBit)
{
    // Every operation of the driver scales exactly with A but where a
    // square underflows: the norms must not lose a vector whose squares do.
    const Dense A = random(40, 30, 9);
    for (double scale : {0x1p-1000, 0x1p-600, 0x1p600}) {
        Dense S = A;
        for (double& e : S.a) {
            e *= scale;
        }
        for (double fullSteps : {inf, 0.0}) {
            const GkbRun r = bidiagonalise(A, ones(40), 12, fullSteps, fullSteps == 0);
            const GkbRun s = bidiagonalise(S, ones(40), 12, fullSteps, fullSteps == 0);
            ASSERT_EQ(s.steps, r.steps);
            Vec alpha = r.alpha, beta = r.beta;
            for (std::size_t j = 0; j < r.steps; ++j) {
                alpha[j] *= scale;
                beta[j] *= scale;
            }
            EXPECT_TRUE(sameDoubles(s.alpha, alpha)) << scale;
            EXPECT_TRUE(sameDoubles(s.beta, beta)) << scale;
            EXPECT_TRUE(sameDoubles(s.V, r.V)) << scale;
            EXPECT_EQ(s.inner, r.inner);
        }
    }
}

TEST(Bidiagonalise, TheCallersRuleEndsTheRunAfterAStep)
{
    const Dense A = random(20, 12, 5);
    Vec state(bandqr::bidiagonaliseStateLength(10));
    Vec U(11 * 20, 0.0), V(10 * 12, 0.0), x = ones(20);
    ASSERT_EQ(bandqr::bidiagonaliseStart(state.data(), 20, 12, 10, inf, false, true, x.data()),
              bandqr::bidiagonaliseTimesT);
    bandqr::bidiagonaliseStopByRule(state.data());
    EXPECT_EQ(bandqr::bidiagonaliseRequest(state.data()), bandqr::bidiagonaliseDone);
    EXPECT_EQ(bandqr::bidiagonaliseStop(state.data()), bandqr::bidiagonaliseStopRule);
    EXPECT_EQ(bandqr::bidiagonaliseAdvance(state.data(), U.data(), V.data(), x.data()),
              bandqr::bidiagonaliseDone);
}

TEST(Bidiagonalise, StatesThatAreNotTheDriversAreRefused)
{
    Vec state(bandqr::bidiagonaliseStateLength(4));
    Vec x = ones(6);
    bandqr::bidiagonaliseStart(state.data(), 6, 5, 4, 0, true, true, x.data());
    EXPECT_TRUE(bandqr::bidiagonaliseStateOk(state.data(), state.size()));
    EXPECT_FALSE(bandqr::bidiagonaliseStateOk(state.data(), state.size() - 1));
    const std::size_t fields[] = {0, 1, 2, 3, 7, 8, 9, 10};
    for (std::size_t f : fields) {
        for (double bad : {-1.0, 0.5, 1e300, std::nan("")}) {
            Vec broken = state;
            broken[f] = bad;
            EXPECT_FALSE(bandqr::bidiagonaliseStateOk(broken.data(), broken.size())) << f << " " << bad;
        }
    }
    EXPECT_FALSE(bandqr::bidiagonaliseStateOk(Vec(state.size(), 0.0).data(), state.size()));
}

}  // namespace
