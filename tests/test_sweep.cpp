// SPDX-License-Identifier: BSD-3-Clause
//
// The many-mu sweep against the single-mu kernels and its own reference:
//   every y is the y of factor -> rotateT on [b; 0] -> substUpper, bit for
//   bit, on every SIMD path this machine runs, for any number of threads,
//   any order of mu, any choice of solutions;
//   every other output is the reference's, bit for bit, on every path;
//   rho, eta, t(mu), m - t(mu) and d(eta^2)/d(mu) are right, checked against
//   long-double normal equations and finite differences;
//   norms survive sums of squares that overflow or underflow;
//   the workers compute in the caller's floating-point environment.
#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "factor.h"
#include "platform.h"
#include "products.h"
#include "solveMany.h"
#include "solveManyReference.h"
#include "subst.h"
#include "sweepDriver.h"
#include "testing.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

using namespace bandqr;
using namespace bandqr::detail;

namespace {

using Vec = std::vector<double>;

struct Problem {
    bool lower;
    Vec gamma, delta, b;
};

struct Results {
    Vec rho, eta, trace, dEta2, residualTrace, Y;
};

std::ptrdiff_t sizeOf(const Problem& p)
{
    return std::ptrdiff_t(p.gamma.size());
}

// All outputs, with the solutions in columns `which` (indices into mu).
Results sweep(const SweepPath* path, const Problem& p, const Vec& mu,
              const std::vector<std::ptrdiff_t>& which, int threads)
{
    const std::ptrdiff_t n = sizeOf(p), k = std::ptrdiff_t(mu.size());
    Results r{Vec(mu.size()), Vec(mu.size()), Vec(mu.size()),
              Vec(mu.size()), Vec(mu.size()), Vec(std::size_t(n) * which.size())};
    const SweepOutputs out{r.rho.data(),   r.eta.data(),           r.trace.data(),
                           r.dEta2.data(), r.residualTrace.data(), r.Y.data()};
    const double* delta = p.delta.empty() ? nullptr : p.delta.data();
    if (path == nullptr) {
        solveManyReference(p.lower, n, p.gamma.data(), delta, p.b.data(), k, mu.data(),
                           std::ptrdiff_t(which.size()), which.data(), out);
    } else {
        const int t = solveManyThreads(n, k, threads);
        Vec work(solveManyWorkSize(n, k, t));
        EXPECT_EQ(0, sweepOnPath(*path, p.lower, n, p.gamma.data(), delta, p.b.data(), k, mu.data(),
                                 std::ptrdiff_t(which.size()), which.data(), out, t, work.data()));
    }
    return r;
}

std::vector<std::ptrdiff_t> all(std::size_t k)
{
    std::vector<std::ptrdiff_t> which(k);
    for (std::size_t j = 0; j < k; ++j) {
        which[j] = std::ptrdiff_t(j);
    }
    return which;
}

// Every path this processor runs, widest last, each preceded by its
// narrower form (fewer registers in flight) where it has one.
std::vector<const SweepPath*> paths()
{
    const SweepPath* p[8];
    const int count = availablePaths(p, 8);
    std::vector<const SweepPath*> all;
    for (int i = 0; i < count; ++i) {
        if (p[i]->narrower != nullptr) {
            all.push_back(p[i]->narrower);
        }
        all.push_back(p[i]);
    }
    return all;
}

// y of the three single-mu kernels in sequence.
Vec chainSolution(const Problem& p, double mu)
{
    const std::ptrdiff_t n = sizeOf(p);
    const Factored f = factor(p.lower, p.gamma, p.delta, mu);
    Vec x(p.b);
    x.resize(p.b.size() + std::size_t(n), 0.0);
    Vec z(x.size());
    (p.lower ? rotateLowerT : rotateUpperT)(n, f.Q.data(), x.data(), z.data());
    Vec y(static_cast<std::size_t>(n));
    substUpper(n, f.g.data(), f.d.empty() ? nullptr : f.d.data(), z.data(), y.data());
    return y;
}

::testing::AssertionResult sameResults(const Results& a, const Results& b)
{
    for (const auto& [name, x, y] :
         {std::make_tuple("rho", &a.rho, &b.rho), std::make_tuple("eta", &a.eta, &b.eta),
          std::make_tuple("trace", &a.trace, &b.trace), std::make_tuple("dEta2", &a.dEta2, &b.dEta2),
          std::make_tuple("residualTrace", &a.residualTrace, &b.residualTrace),
          std::make_tuple("Y", &a.Y, &b.Y)}) {
        ::testing::AssertionResult same = sameDoubles(*x, *y);
        if (!same) {
            return same << " (" << name << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Problems of every kind, with values of mu that meet their scale.
struct Case {
    std::string name;
    Problem problem;
    Vec mu;
};

Vec logSpaced(double from, double to, int count)
{
    Vec v(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        v[std::size_t(j)] = std::pow(10.0, from + (to - from) * j / std::max(count - 1, 1));
    }
    return v;
}

Problem randomProblem(bool lower, std::ptrdiff_t n, std::uint64_t seed, double spread)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    auto value = [&] { return uniform(random) * std::pow(10.0, spread * uniform(random)); };
    Problem p{lower, Vec(std::size_t(n)), Vec(std::size_t(lower ? n : n - 1)),
              Vec(std::size_t(lower ? n + 1 : n))};
    for (Vec* v : {&p.gamma, &p.delta, &p.b}) {
        for (double& x : *v) {
            x = value();
        }
    }
    return p;
}

// A bidiagonal of Golub-Kahan steps on a smoothing kernel: fast-decaying
// entries, as regularisation meets them.
Problem golubKahanProblem(bool lower, std::ptrdiff_t n)
{
    Problem p = randomProblem(lower, n, 99, 0.0);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        p.gamma[std::size_t(i)] = std::exp(-0.15 * double(i)) * (1.0 + 0.3 * std::sin(double(i)));
    }
    for (std::size_t i = 0; i < p.delta.size(); ++i) {
        p.delta[i] = 0.5 * std::exp(-0.15 * double(i) - 0.05);
    }
    return p;
}

std::vector<Case> cases()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<Case> list;
    for (bool lower : {false, true}) {
        const std::string family = lower ? "lower " : "upper ";
        Vec mixed = logSpaced(-8, 3, 37);
        mixed.insert(mixed.begin() + 5, 0.0);
        mixed.push_back(0.0);
        list.push_back({family + "random n=1", randomProblem(lower, 1, 1, 0.0), mixed});
        list.push_back({family + "random n=2", randomProblem(lower, 2, 2, 0.0), mixed});
        list.push_back({family + "random n=57", randomProblem(lower, 57, 3, 0.0), mixed});
        list.push_back({family + "random n=1000", randomProblem(lower, 1000, 4, 0.0), logSpaced(-6, 1, 21)});
        list.push_back({family + "golub-kahan n=300", golubKahanProblem(lower, 300), logSpaced(-12, 0, 40)});
        list.push_back(
            {family + "widely scaled n=200", randomProblem(lower, 200, 5, 100.0), logSpaced(-150, 150, 33)});
        // Ties |p| = |q|, zeros, infinities, NaN and subnormals in every
        // input, and mu at the same magnitudes.
        Problem special = randomProblem(lower, 24, 6, 0.0);
        const Vec values = {0.0, -0.0, 1.0, -1.0, 2.0, inf, -inf, nan, tiny, -tiny, 1e-310, 1e308};
        for (std::size_t i = 0; i < special.gamma.size(); i += 2) {
            special.gamma[i] = values[i % values.size()];
        }
        for (std::size_t i = 1; i < special.delta.size(); i += 3) {
            special.delta[i] = values[(i + 5) % values.size()];
        }
        for (std::size_t i = 2; i < special.b.size(); i += 5) {
            special.b[i] = values[(i + 7) % values.size()];
        }
        list.push_back({family + "special values", special, {0.0, -0.0, 1.0, 2.0, tiny, 1e-310, 1e308, 0.5}});
        Problem ties = randomProblem(lower, 16, 7, 0.0);
        for (double& x : ties.gamma)
            x = 1.0;
        for (double& x : ties.delta)
            x = -1.0;
        list.push_back({family + "ties", ties, {1.0, 0.0, 2.0, 0.5, std::sqrt(2.0)}});
        Problem zero = randomProblem(lower, 9, 8, 0.0);
        for (double& x : zero.b)
            x = 0.0;
        list.push_back({family + "zero b", zero, {0.0, 0.5, 1.0}});
    }
    return list;
}

TEST(Sweep, SolutionsAreThoseOfTheThreeKernelsOnEveryPath)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::ptrdiff_t n = sizeOf(c.problem);
        for (const SweepPath* path : paths()) {
            SCOPED_TRACE(path->name);
            const Results r = sweep(path, c.problem, c.mu, all(c.mu.size()), 1);
            for (std::size_t j = 0; j < c.mu.size(); ++j) {
                const Vec y(r.Y.begin() + std::ptrdiff_t(j) * n, r.Y.begin() + std::ptrdiff_t(j + 1) * n);
                ASSERT_TRUE(sameDoubles(y, chainSolution(c.problem, c.mu[j]))) << "mu = " << c.mu[j];
            }
        }
    }
}

TEST(Sweep, EveryOutputIsTheReferencesOnEveryPathAndThreadCount)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Results reference = sweep(nullptr, c.problem, c.mu, all(c.mu.size()), 1);
        for (const SweepPath* path : paths()) {
            for (int threads : {1, 2, 3, 7}) {
                SCOPED_TRACE(::testing::Message() << path->name << ", " << threads << " threads");
                EXPECT_TRUE(sameResults(sweep(path, c.problem, c.mu, all(c.mu.size()), threads), reference));
            }
        }
    }
}

TEST(Sweep, NothingDependsOnTheOrderOfMuOrTheSolutionsChosen)
{
    const Problem p = golubKahanProblem(true, 150);
    const Vec mu = logSpaced(-9, 1, 45);
    const Results forward = sweep(paths().back(), p, mu, all(mu.size()), 1);
    // Reversed mu, every solution asked for twice and in reverse, on three
    // threads; then no solution at all.
    Vec reversed(mu.rbegin(), mu.rend());
    std::vector<std::ptrdiff_t> twice;
    for (std::ptrdiff_t j = std::ptrdiff_t(mu.size()) - 1; j >= 0; --j) {
        twice.push_back(j);
        twice.push_back(j);
    }
    const Results backward = sweep(paths().back(), p, reversed, twice, 3);
    const Results none = sweep(paths().front(), p, reversed, {}, 2);
    const std::size_t n = p.gamma.size(), k = mu.size();
    for (std::size_t j = 0; j < k; ++j) {
        const std::size_t r = k - 1 - j;  // mu[j] = reversed[r]
        for (const Results* other : {&backward, &none}) {
            EXPECT_TRUE(sameDouble(forward.rho[j], other->rho[r]));
            EXPECT_TRUE(sameDouble(forward.eta[j], other->eta[r]));
            EXPECT_TRUE(sameDouble(forward.trace[j], other->trace[r]));
            EXPECT_TRUE(sameDouble(forward.dEta2[j], other->dEta2[r]));
            EXPECT_TRUE(sameDouble(forward.residualTrace[j], other->residualTrace[r]));
        }
        // Column c of `twice` holds reversed[k-1-c/2] = mu[c/2].
        for (std::size_t copy = 0; copy < 2; ++copy) {
            const std::size_t c = 2 * j + copy;
            EXPECT_TRUE(
                sameDoubles(Vec(backward.Y.begin() + long(c * n), backward.Y.begin() + long((c + 1) * n)),
                            Vec(forward.Y.begin() + long(j * n), forward.Y.begin() + long((j + 1) * n))));
        }
    }
    EXPECT_TRUE(none.Y.empty());
}

// Long-double references from the normal equations, for well-conditioned
// problems: M = B'*B + mu^2*I, y = M^-1*B'*b,
//   t = n - mu^2*trace(M^-1),  d(eta^2)/d(mu) = -4*mu*y'*M^-1*y.
// M is well conditioned, so the tolerances hold where long double is
// double too (MSVC, Apple arm64, valgrind).
struct Exact {
    long double trace, damped, dEta2;
};

Exact normalEquations(const Problem& p, double mu)
{
    using LD = long double;
    const std::size_t n = p.gamma.size(), m = p.b.size();
    std::vector<LD> B(m * n, 0.0L);  // row-major
    for (std::size_t i = 0; i < n; ++i) {
        B[i * n + i] = p.gamma[i];
        if (p.lower) {
            B[(i + 1) * n + i] = p.delta[i];
        } else if (i + 1 < n) {
            B[i * n + i + 1] = p.delta[i];
        }
    }
    // [M | B'*b | I], reduced by Gauss-Jordan (M is symmetric positive
    // definite: no pivoting needed).
    const std::size_t width = 2 * n + 1;
    std::vector<LD> A(n * width, 0.0L);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            LD sum = 0;
            for (std::size_t r = 0; r < m; ++r)
                sum += B[r * n + i] * B[r * n + j];
            A[i * width + j] = sum + (i == j ? LD(mu) * LD(mu) : 0.0L);
        }
        LD rhs = 0;
        for (std::size_t r = 0; r < m; ++r)
            rhs += B[r * n + i] * p.b[r];
        A[i * width + n] = rhs;
        A[i * width + n + 1 + i] = 1.0L;
    }
    for (std::size_t c = 0; c < n; ++c) {
        const LD pivot = A[c * width + c];
        for (std::size_t j = 0; j < width; ++j)
            A[c * width + j] /= pivot;
        for (std::size_t i = 0; i < n; ++i) {
            if (i != c) {
                const LD f = A[i * width + c];
                for (std::size_t j = 0; j < width; ++j)
                    A[i * width + j] -= f * A[c * width + j];
            }
        }
    }
    LD traceInverse = 0, quadratic = 0;
    for (std::size_t i = 0; i < n; ++i) {
        traceInverse += A[i * width + n + 1 + i];
        for (std::size_t j = 0; j < n; ++j) {
            quadratic += A[i * width + n] * A[i * width + n + 1 + j] * A[j * width + n];
        }
    }
    const LD damped = LD(mu) * LD(mu) * traceInverse;
    return {LD(n) - damped, damped, -4.0L * LD(mu) * quadratic};
}

TEST(Sweep, TraceAndDerivativeAgreeWithLongDoubleNormalEquations)
{
    for (bool lower : {false, true}) {
        // Diagonally dominant, so M is well conditioned for every mu.
        Problem p = randomProblem(lower, 40, 21, 0.0);
        for (double& g : p.gamma)
            g = 2.0 + std::fabs(g);
        const Vec mu = {1e-9, 1e-4, 0.01, 0.3, 1.0, 7.0, 1e3};
        const Results r = sweep(paths().back(), p, mu, {}, 1);
        for (std::size_t j = 0; j < mu.size(); ++j) {
            SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " mu = " << mu[j]);
            const Exact e = normalEquations(p, mu[j]);
            // t = n - mu^2*||R^-1||_F^2: to rounding of n.
            EXPECT_LE(std::fabs(r.trace[j] - double(e.trace)), 1e-14 * double(p.gamma.size()));
            // m - t directly: relative accuracy even where t is within
            // rounding of m (square B, small mu).
            const double gap = double((lower ? 1.0L : 0.0L) + e.damped);
            EXPECT_LE(std::fabs(r.residualTrace[j] - gap), 1e-13 * gap);
            EXPECT_LE(std::fabs(r.dEta2[j] - double(e.dEta2)), 1e-12 * std::fabs(double(e.dEta2)));
        }
    }
}

// Double-double numbers (hi + lo, about 106 bits): a reference wider than
// double on every platform, also where long double is double (MSVC, Apple
// arm64, valgrind).  Exact products by Dekker's split, which contraction
// off keeps exact.
struct Wide {
    double hi = 0.0, lo = 0.0;
};

Wide twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

Wide normalised(double hi, double lo)
{
    const double s = hi + lo;
    return {s, lo - (s - hi)};
}

Wide twoProduct(double a, double b)
{
    auto split = [](double x) {
        const double c = 134217729.0 * x;  // 2^27 + 1
        const double high = c - (c - x);
        return Wide{high, x - high};
    };
    const Wide x = split(a), y = split(b);
    const double p = a * b;
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Wide operator+(Wide a, Wide b)
{
    const Wide s = twoSum(a.hi, b.hi);
    return normalised(s.hi, s.lo + (a.lo + b.lo));
}

Wide operator*(Wide a, Wide b)
{
    const Wide p = twoProduct(a.hi, b.hi);
    return normalised(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// sqrt(a), one Newton step from the double square root.
double squareRoot(Wide a)
{
    if (!(a.hi > 0.0)) {
        return std::sqrt(a.hi);
    }
    const double s = std::sqrt(a.hi);
    const Wide square = twoProduct(s, s);
    return s + ((a.hi - square.hi) - square.lo + a.lo) / (2.0 * s);
}

TEST(Sweep, NormsAreThoseOfTheReturnedSolutionAndDerivativeMatchesFiniteDifferences)
{
    for (bool lower : {false, true}) {
        const Problem p = golubKahanProblem(lower, 200);
        const std::size_t n = p.gamma.size();
        const Vec mu = logSpaced(-5, 0, 11);
        const Results r = sweep(paths().back(), p, mu, all(mu.size()), 1);
        for (std::size_t j = 0; j < mu.size(); ++j) {
            SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " mu = " << mu[j]);
            const double* y = r.Y.data() + j * n;
            Wide eta2, rho2;
            double scale2 = 0;
            for (std::size_t i = 0; i < n; ++i)
                eta2 = eta2 + twoProduct(y[i], y[i]);
            for (std::size_t i = 0; i < p.b.size(); ++i) {
                // (B*y)_i - b_i to 106 bits, and the size of its terms.
                Wide v{-p.b[i], 0.0};
                double size = std::fabs(p.b[i]);
                auto add = [&](double a, double x) {
                    v = v + twoProduct(a, x);
                    size += std::fabs(a * x);
                };
                if (i < n)
                    add(p.gamma[i], y[i]);
                if (lower && i > 0)
                    add(p.delta[i - 1], y[i - 1]);
                if (!lower && i + 1 < n)
                    add(p.delta[i], y[i + 1]);
                rho2 = rho2 + v * v;
                scale2 += size * size;
            }
            const double eps = DBL_EPSILON;
            // eta: compensated sums, so within rounding of the square root.
            EXPECT_LE(std::fabs(r.eta[j] - squareRoot(eta2)), 2 * eps * r.eta[j]);
            // rho: up to the rounding of each residual entry.
            EXPECT_LE(std::fabs(r.rho[j] - squareRoot(rho2)),
                      4 * eps * r.rho[j] + 2 * eps * std::sqrt(scale2));
            // d(eta^2)/d(mu) against central differences of the sweep's eta.
            const double h = 1e-4 * mu[j];
            const Results side = sweep(paths().back(), p, {mu[j] - h, mu[j] + h}, {}, 1);
            const double difference = (side.eta[1] * side.eta[1] - side.eta[0] * side.eta[0]) / (2 * h);
            EXPECT_LE(std::fabs(r.dEta2[j] - difference), 1e-6 * std::fabs(r.dEta2[j]));
        }
    }
}

TEST(Sweep, NormsScaleExactlyWhereTheirSumsOfSquaresWouldOverflowOrUnderflow)
{
    // b scaled by a power of two scales y, the residual and w exactly; the
    // norms must follow exactly, though y^2 or w^2 leave the double range.
    for (bool lower : {false, true}) {
        const Problem base = golubKahanProblem(lower, 64);
        const Vec mu = {0x1p-6, 0.1, 1.0};
        for (const SweepPath* path : paths()) {
            SCOPED_TRACE(::testing::Message() << (lower ? "lower " : "upper ") << path->name);
            const Results plain = sweep(path, base, mu, {}, 1);
            for (int exponent : {513, 560, -560, -1000}) {
                Problem scaled = base;
                for (double& v : scaled.b)
                    v = std::ldexp(v, exponent);
                const Results r = sweep(path, scaled, mu, {}, 1);
                EXPECT_TRUE(sameResults(r, sweep(nullptr, scaled, mu, {}, 1)));
                for (std::size_t j = 0; j < mu.size(); ++j) {
                    EXPECT_TRUE(sameDouble(r.eta[j], std::ldexp(plain.eta[j], exponent))) << exponent;
                    EXPECT_TRUE(sameDouble(r.rho[j], std::ldexp(plain.rho[j], exponent))) << exponent;
                    if (exponent == 513) {
                        EXPECT_TRUE(sameDouble(r.dEta2[j], std::ldexp(plain.dEta2[j], 2 * exponent)));
                    }
                }
            }
        }
    }
}

TEST(Sweep, RhoIsTheDampedMinimumsWhereTheSolutionHasLostItsDigits)
{
    // Square upper B with a diagonal near 1 under a superdiagonal near 2.2:
    // cond(B) is about 2.2^n, 1e20 at n = 60, so B is numerically singular,
    // though the least-squares residual is 0.  The computed y at mu = 0 has lost its digits and its residual
    // is large; ||z2|| is the damped minimum the rotations give backward
    // stably, 0 at mu = 0.  For mu > 0, rho grows from there, never above
    // ||b||, and is the residual's norm where y is accurate (large mu).
    const std::ptrdiff_t n = 60;
    Problem p = randomProblem(false, n, 41, 0.0);
    for (double& g : p.gamma)
        g = 1.0 + 0.1 * g;
    for (double& d : p.delta)
        d = 2.2 + 0.1 * d;
    const Vec mu = {0.0, 1e-30, 1e-12, 1e-6, 1.0, 10.0};
    double bNorm = 0.0;
    for (double v : p.b)
        bNorm += v * v;
    bNorm = std::sqrt(bNorm);
    for (const SweepPath* path : paths()) {
        SCOPED_TRACE(path->name);
        const Results r = sweep(path, p, mu, all(mu.size()), 1);
        auto residualNorm = [&](std::size_t j) {
            // In double-double: y has lost its digits, and a residual of it
            // in double cancels to nothing (as where long double is double).
            Wide residual2;
            const double* y = r.Y.data() + j * std::size_t(n);
            for (std::size_t i = 0; i < std::size_t(n); ++i) {
                Wide v = twoProduct(p.gamma[i], y[i]) + Wide{-p.b[i], 0.0};
                if (i + 1 < std::size_t(n))
                    v = v + twoProduct(p.delta[i], y[i + 1]);
                residual2 = residual2 + v * v;
            }
            return squareRoot(residual2);
        };
        EXPECT_EQ(r.rho[0], 0.0);
        EXPECT_GT(residualNorm(0), 1.0);
        for (std::size_t j = 1; j < mu.size(); ++j) {
            EXPECT_GE(r.rho[j], r.rho[j - 1]) << mu[j];
            EXPECT_LE(r.rho[j], bNorm);
        }
        EXPECT_LE(std::fabs(r.rho[5] - residualNorm(5)), 1e-14 * r.rho[5]);
    }
}

TEST(Sweep, ExtremeMuNeitherOverflowsNorLosesTheTraceGap)
{
    for (bool lower : {false, true}) {
        const Problem p = randomProblem(lower, 30, 31, 0.0);
        const Results r = sweep(paths().back(), p, {1e-300, 1e-150, 1e150, 1e300}, {}, 1);
        const double m = double(p.b.size()), n = double(p.gamma.size());
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_TRUE(std::isfinite(r.trace[j]) && std::isfinite(r.residualTrace[j]));
            EXPECT_GE(r.residualTrace[j], m - n);
            EXPECT_LE(r.residualTrace[j], m);
        }
        // Large mu: B is all but switched off.
        EXPECT_LE(r.trace[3], 1e-290);
        EXPECT_EQ(r.residualTrace[3], m);
        EXPECT_EQ(r.trace[0], n);
    }
}

TEST(Sweep, DerivativeIsZeroAtMuZeroWhereverTheSolutionIsFinite)
{
    // At mu = 0, d(eta^2)/d(mu) = -4*mu*||R^-T*y||^2 is a zero of the sign
    // of -4*mu, also where ||R^-T*y|| lies beyond the doubles (B scaled by
    // 2^-1000: y near 2^1000, R^-T*y near 2^2000, whose plain product with
    // mu would be 0*Inf); where y is not finite (a singular B) it stays NaN.
    for (bool lower : {false, true}) {
        Problem regular = randomProblem(lower, 30, 61, 0.0);
        for (double& g : regular.gamma)
            g = 2.0 + std::fabs(g);
        Problem tiny = regular;
        for (Vec* v : {&tiny.gamma, &tiny.delta}) {
            for (double& x : *v)
                x = std::ldexp(x, -1000);
        }
        Problem singular = regular;
        singular.gamma[7] = 0.0;
        singular.delta.back() = 0.0;
        for (const Problem* p : {&regular, &tiny, &singular}) {
            const Vec mu = {0.0, -0.0, p == &tiny ? 0x1p-1010 : 1e-3};
            const Results reference = sweep(nullptr, *p, mu, all(3), 1);
            for (const SweepPath* path : paths()) {
                EXPECT_TRUE(sameResults(sweep(path, *p, mu, all(3), 1), reference)) << path->name;
            }
            const bool finite = std::all_of(reference.Y.begin(), reference.Y.begin() + 30,
                                            [](double y) { return std::isfinite(y); });
            SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " gamma(1) " << p->gamma[0]
                                              << (finite ? "" : ", y not finite"));
            if (p == &singular) {
                EXPECT_FALSE(finite);
                EXPECT_TRUE(std::isnan(reference.dEta2[0]));
            } else {
                EXPECT_TRUE(finite);
                EXPECT_TRUE(sameDouble(reference.dEta2[0], -0.0)) << reference.dEta2[0];
                EXPECT_TRUE(sameDouble(reference.dEta2[1], 0.0)) << reference.dEta2[1];
                EXPECT_LT(reference.dEta2[2], 0.0);
            }
        }
    }
}

#if defined(__x86_64__) || defined(_M_X64)
TEST(Sweep, WorkersComputeInTheCallersFloatingPointEnvironment)
{
    // Rounding upwards, with flush-to-zero and denormals-are-zero: the
    // workers' results must be the caller's, and differ from those of
    // round-to-nearest.
    Problem p = randomProblem(true, 300, 41, 100.0);
    const Vec mu = logSpaced(-120, 120, 64);
    const Results nearest = sweep(paths().back(), p, mu, all(mu.size()), 1);
    const int rounding = std::fegetround();
    const unsigned int csr = _mm_getcsr();
    std::fesetround(FE_UPWARD);
    volatile double one = 1.0, tiny = 1e-30;
    if (!(one + tiny > one)) {
        std::fesetround(rounding);
        GTEST_SKIP() << "the rounding mode has no effect here (an emulator?)";
    }
    _mm_setcsr(_mm_getcsr() | 0x8040);  // FTZ | DAZ
    const Results single = sweep(paths().back(), p, mu, all(mu.size()), 1);
    const Results threaded = sweep(paths().back(), p, mu, all(mu.size()), 4);
    _mm_setcsr(csr);
    std::fesetround(rounding);
    EXPECT_TRUE(sameResults(threaded, single));
    EXPECT_FALSE(sameResults(single, nearest));
}
#endif

#if defined(__linux__)
TEST(SweepThreads, AutomaticCountFollowsTheAffinityMask)
{
    // Work enough for many threads; with the process confined to one core
    // (as taskset does) the automatic choice takes one, whatever
    // hardware_concurrency says; a count asked for is still honoured.
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    const int confined = solveManyThreads(100000, 4096, 0);
    const int asked = solveManyThreads(100000, 4096, 3);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof saved, &saved));
    EXPECT_EQ(confined, 1);
    EXPECT_EQ(asked, 3);
    // Unconfined, every core but as far as the buffers' budget allows: at
    // least what 256 MiB holds (41 MB a thread at n = 10^5 with 16 lanes,
    // 77 MB with 32), at most a core each.
    const int cores = CPU_COUNT(&saved);
    const double perThread = double(solveManyWorkSize(100000, 4096, 2) - solveManyWorkSize(100000, 4096, 1)) *
                             8;
    const int automatic = solveManyThreads(100000, 4096, 0);
    EXPECT_LE(automatic, cores);
    const int leastFit = std::max(1, int((256.0 * 1024 * 1024 - 4096 * 8) / perThread));
    EXPECT_GE(automatic, std::min(cores, leastFit));
    // Little work: one thread.
    EXPECT_EQ(solveManyThreads(100, 64, 0), 1);
}
#endif

TEST(SweepThreads, WorkBuffersStayWithinTheBudgetWhateverTheCountAskedFor)
{
    auto bytes = [](std::ptrdiff_t n, std::ptrdiff_t k, int threads) {
        return double(solveManyWorkSize(n, k, threads)) * sizeof(double);
    };
    // n = 2*10^5 and 2048 mu (82 MB a thread with 16 lanes, 154 MB with 32)
    // within a budget of three and a half threads' buffers: three, however
    // many are asked for (64, or 10^6 as the gateway passes any larger
    // count).
    const std::size_t one = solveManyWorkSize(200000, 2048, 1) * sizeof(double);
    const std::size_t budget = 3 * one + one / 2;
    for (int asked : {0, 3, 64, 256, 1000000}) {
        const int threads = solveManyThreadsWithin(200000, 2048, asked, SIZE_MAX, budget);
        EXPECT_GE(threads, 1);
        EXPECT_LE(threads, asked == 0 ? 3 : std::min(asked, 3)) << asked;
        EXPECT_LE(bytes(200000, 2048, threads), double(budget)) << asked;
    }
    EXPECT_EQ(solveManyThreadsWithin(200000, 2048, 2, SIZE_MAX, budget), std::min(2, usableCores()));
    // One thread whose buffer alone exceeds the budget still runs.
    const std::size_t least = 256u << 20;
    EXPECT_EQ(solveManyThreadsWithin(2000000, 64, 8, SIZE_MAX, least), 1);
    EXPECT_GT(bytes(2000000, 64, 1), double(least));
    // Within a smaller room: fewer threads, and none where one's buffer
    // does not fit.
    EXPECT_EQ(solveManyThreadsWithin(200000, 2048, 64, 2 * one + one / 2), std::min(2, usableCores()));
    EXPECT_EQ(solveManyThreadsWithin(200000, 2048, 64, one), 1);
    EXPECT_EQ(solveManyThreadsWithin(200000, 2048, 0, one - 1), 0);
    EXPECT_EQ(solveManyThreadsWithin(200000, 2048, 64, SIZE_MAX), solveManyThreads(200000, 2048, 64));
    // The default budget: whatever the count asked for, all buffers within
    // 256 MiB or, for a thread a core, a third of what the machine can give
    // (with room for other processes' change of it while this runs).
    for (int asked : {0, 64, 1000000}) {
        const int threads = solveManyThreads(200000, 2048, asked);
        const double share = double(availableMemory()) / 3;
        EXPECT_LE(bytes(200000, 2048, threads), std::max(double(least), 1.25 * share) + double(one)) << asked;
        EXPECT_TRUE(threads <= usableCores() || bytes(200000, 2048, threads) <= double(least)) << asked;
    }
    // The machine's figure is there on Linux and leaves room for a small
    // sweep.
#if defined(__linux__)
    EXPECT_LT(availableMemory(), SIZE_MAX);
#endif
    EXPECT_GT(availableMemory(), one);
}

TEST(SweepThreads, BudgetIsTheLargestOfTheLeastTheOutputsAndAShareOfTheMachine)
{
    const double least = 256.0 * 1024 * 1024, gib = 1024.0 * 1024 * 1024;
    struct Row {
        double outputs;
        std::size_t available;
        double budget;
    };
    for (const Row& r : {Row{0, SIZE_MAX, least},                  // the machine does not say
                         Row{0, std::size_t(0.5 * gib), least},    // a small machine: the least
                         Row{0, std::size_t(12 * gib), 4 * gib},   // a third of what it can give
                         Row{1.6e9, std::size_t(3 * gib), 1.6e9},  // the outputs, above a third
                         Row{1.6e9, SIZE_MAX, 1.6e9}, Row{1e6, std::size_t(0.5 * gib), least}}) {
        EXPECT_EQ(double(solveManyBudget(r.outputs, r.available)), r.budget)
            << r.outputs << " " << r.available;
    }
    // The count follows it, a thread a core at most: buffers of 2*10^5
    // columns need the room of the budget for each thread, and never more
    // threads than batches.
    const std::size_t one = solveManyWorkSize(200000, 2048, 1) * sizeof(double);
    EXPECT_EQ(
        solveManyThreadsWithin(200000, 2048, 64, SIZE_MAX, solveManyBudget(5.0 * double(one), SIZE_MAX)),
        std::min(5, usableCores()));
    EXPECT_EQ(solveManyThreadsWithin(200000, 2, 64, SIZE_MAX, solveManyBudget(5.0 * double(one), SIZE_MAX)),
              1);
}

TEST(SweepPath, IsTheOneTheEnvironmentAsksForIfThisProcessorRunsIt)
{
    const std::vector<const SweepPath*> available = paths();
    const char* requested = std::getenv("BANDQR_SIMD");
    // Unasked, the widest path, or AVX2 where the measurement finds that
    // AVX-512's eight lanes do not pay.
    const SweepPath* expected = &measuredPath();
    const bool widestOrAvx2 = expected == available.back() ||
                              (std::string(available.back()->name) == "avx512" &&
                               std::string(expected->name) == "avx2");
    EXPECT_TRUE(widestOrAvx2) << expected->name;
    for (const SweepPath* path : available) {
        if (requested != nullptr && std::string(requested) == path->name) {
            expected = path;
        }
    }
    EXPECT_EQ(&sweepPath(), expected) << "chosen " << sweepPath().name;
    // And the public kernels run it: their results are the reference's.
    const Problem p = golubKahanProblem(false, 100);
    const Vec mu = logSpaced(-6, 0, 19);
    const std::vector<std::ptrdiff_t> which = all(mu.size());
    Results r{Vec(mu.size()), Vec(mu.size()), Vec(mu.size()),
              Vec(mu.size()), Vec(mu.size()), Vec(100 * mu.size())};
    Vec work(solveManyWorkSize(100, 19, 2));
    ASSERT_EQ(0,
              solveManyUpper(100, p.gamma.data(), p.delta.data(), p.b.data(), 19, mu.data(), 19, which.data(),
                             {r.rho.data(), r.eta.data(), r.trace.data(), r.dEta2.data(),
                              r.residualTrace.data(), r.Y.data()},
                             2, work.data()));
    EXPECT_TRUE(sameResults(r, sweep(nullptr, p, mu, which, 1)));
}

}  // namespace
