// SPDX-License-Identifier: BSD-3-Clause
//
// The rotations and the factor and product kernels against a plain
// implementation of the same steps, bit for bit, on millions of random and
// special inputs.  The kernels are tuned (inline arithmetic, operands
// selected without jumps, values kept in registers); the plain versions here
// branch and go through memory exactly as the steps are written, so any
// change of a single bit in any result shows.  The one exception is the
// payload and sign of a NaN: which NaN operand an instruction passes on
// depends on the order in which the compiler puts the operands, so a NaN
// result matches any NaN, as in the other exact tests.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "factor.h"
#include "products.h"
#include "rotation.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// ---- The plain implementation -------------------------------------------

void plainMakeRotation(double& first, double& second, double& c, double& s)
{
    const double p = first;
    const double q = second;
    if (q == 0.0 || q != q) {
        c = 1.0;
        s = 0.0;
    } else if (p == 0.0 || p != p) {
        c = 0.0;
        s = 1.0;
    } else if (std::fabs(q) >= std::fabs(p)) {
        const double t = -(p / q);
        const double w = t * t + 1.0;
        const double root = std::sqrt(w);
        s = 1.0 / root;
        c = s * t;
    } else {
        const double t = -(q / p);
        const double w = t * t + 1.0;
        const double root = std::sqrt(w);
        c = 1.0 / root;
        s = c * t;
    }
    first = c * p - s * q;
    second = 0.0;
}

void plainApplyRotation(double& first, double& second, double c, double s)
{
    const double u = first;
    const double v = second;
    first = c * u - s * v;
    second = s * u + c * v;
}

void plainFactorUpper(std::ptrdiff_t n, const double* gamma, const double* delta, double mu, double* Q,
                      double* g, double* d)
{
    const std::ptrdiff_t K = 2 * n - 1;
    g[0] = gamma[0];
    double t = mu;
    plainMakeRotation(g[0], t, Q[0], Q[K]);
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        d[i - 1] = delta[i - 1];
        double z = 0.0;
        plainApplyRotation(d[i - 1], z, Q[2 * i - 2], Q[K + 2 * i - 2]);
        t = mu;
        plainMakeRotation(t, z, Q[2 * i - 1], Q[K + 2 * i - 1]);
        g[i] = gamma[i];
        plainMakeRotation(g[i], t, Q[2 * i], Q[K + 2 * i]);
    }
}

void plainFactorLower(std::ptrdiff_t n, const double* gamma, const double* delta, double mu, double* Q,
                      double* g, double* d)
{
    const std::ptrdiff_t K = 2 * n;
    g[0] = gamma[0];
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double t = mu;
        plainMakeRotation(g[i], t, Q[2 * i], Q[K + 2 * i]);
        t = delta[i];
        plainMakeRotation(g[i], t, Q[2 * i + 1], Q[K + 2 * i + 1]);
        if (i < n - 1) {
            d[i] = 0.0;
            g[i + 1] = gamma[i + 1];
            plainApplyRotation(d[i], g[i + 1], Q[2 * i + 1], Q[K + 2 * i + 1]);
        }
    }
}

// y = Q'*x (transposed) or Q*x for an upper or lower table, rotation k on
// the pair of positions the layout gives it.
void plainRotate(bool lower, bool transposed, std::ptrdiff_t n, const double* Q, const double* x, double* y)
{
    const std::ptrdiff_t K = lower ? 2 * n : 2 * n - 1;
    const std::ptrdiff_t length = lower ? 2 * n + 1 : 2 * n;
    for (std::ptrdiff_t j = 0; j < length; ++j) {
        y[j] = x[j];
    }
    for (std::ptrdiff_t step = 0; step < K; ++step) {
        const std::ptrdiff_t k = transposed ? step : K - 1 - step;
        std::ptrdiff_t first, second;
        if (lower) {
            first = k / 2;
            second = k % 2 == 1 ? k / 2 + 1 : n + 1 + k / 2;
        } else if (k % 2 == 1) {
            first = n + (k + 1) / 2;
            second = first - 1;
        } else {
            first = k / 2;
            second = n + k / 2;
        }
        plainApplyRotation(y[first], y[second], Q[k], transposed ? Q[K + k] : -Q[K + k]);
    }
}

// ---- Inputs ---------------------------------------------------------------

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double fromBits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The values where the branches and the arithmetic have their edges.
const Vec special = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    2.0,
    -2.0,
    3.0,
    4.0,
    -4.0,
    0.5,
    0.75,
    -0.75,
    inf,
    -inf,
    nan,
    -nan,
    fromBits(0x7ff4000000000001),  // a signalling NaN
    DBL_MIN,
    -DBL_MIN,
    DBL_MAX,
    -DBL_MAX,
    DBL_TRUE_MIN,
    -DBL_TRUE_MIN,
    1e308,
    -1.5e308,
    1e-308,
    std::nextafter(1.0, 2.0),
    std::nextafter(1.0, 0.0),
    -std::nextafter(2.0, 3.0),
    1e154,
    1e-154,
    0.1,
    -0.3,
};

// A double of any sign and exponent, NaNs and infinities included, or with
// probability 1/2 one of modest size; sometimes a special value.
double anyDouble(std::mt19937_64& random)
{
    const std::uint64_t r = random();
    switch (r % 8) {
    case 0: return special[std::size_t(r >> 8) % special.size()];
    case 1:
    case 2:
    case 3: return fromBits(random());
    default: {
        std::uniform_real_distribution<double> uniform(-2.0, 2.0);
        return uniform(random);
    }
    }
}

// q for a given p: unrelated, of equal magnitude, or one unit in the last
// place away from it, so that the magnitude test meets ties and near ties.
double partner(std::mt19937_64& random, double p)
{
    switch (random() % 6) {
    case 0: return p;
    case 1: return -p;
    case 2: return std::nextafter(p, inf);
    case 3: return -std::nextafter(p, -inf);
    default: return anyDouble(random);
    }
}

::testing::AssertionResult sameBits(const Vec& actual, const Vec& expected)
{
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const bool bothNaN = std::isnan(actual[k]) && std::isnan(expected[k]);
        if (!bothNaN && bitsOf(actual[k]) != bitsOf(expected[k])) {
            return ::testing::AssertionFailure()
                   << "element " << k << ": " << actual[k] << " (bits " << std::hex << bitsOf(actual[k])
                   << "), plain " << expected[k] << " (bits " << bitsOf(expected[k]) << ")" << std::dec;
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- The comparisons ------------------------------------------------------

// Every (c, s, r, second) of makeRotation, and both results of
// applyRotation with the rotation made and with its transpose.
::testing::AssertionResult samePairResults(double p, double q, double u, double v)
{
    double first = p, second = q, c = 7.0, s = 7.0;
    double plainFirst = p, plainSecond = q, plainC = 7.0, plainS = 7.0;
    makeRotation(first, second, c, s);
    plainMakeRotation(plainFirst, plainSecond, plainC, plainS);
    Vec actual = {c, s, first, second};
    Vec expected = {plainC, plainS, plainFirst, plainSecond};
    for (double sign : {1.0, -1.0}) {
        double a = u, b = v, plainA = u, plainB = v;
        applyRotation(a, b, c, sign * s);
        plainApplyRotation(plainA, plainB, c, sign * s);
        actual.insert(actual.end(), {a, b});
        expected.insert(expected.end(), {plainA, plainB});
    }
    auto result = sameBits(actual, expected);
    if (!result) {
        result << " for (p, q) = (" << p << ", " << q << "), (u, v) = (" << u << ", " << v << ")";
    }
    return result;
}

TEST(TunedRotations, EveryPairOfSpecialValues)
{
    for (double p : special) {
        for (double q : special) {
            ASSERT_TRUE(samePairResults(p, q, p, q));
            ASSERT_TRUE(samePairResults(p, q, 1.0, -0.5));
        }
    }
}

TEST(TunedRotations, MillionsOfRandomPairs)
{
    std::mt19937_64 random(20261222);
    for (int k = 0; k < 3000000; ++k) {
        const double p = anyDouble(random);
        const double q = partner(random, p);
        const double u = anyDouble(random);
        const double v = anyDouble(random);
        ASSERT_TRUE(samePairResults(p, q, u, v)) << "pair " << k;
    }
}

// Factor and product kernels on one problem, every output compared.
struct Problem {
    Vec gamma, delta;
    double mu;
    Vec x;
};

void compareKernels(const Problem& problem, const char* what)
{
    const std::ptrdiff_t n = std::ptrdiff_t(problem.gamma.size());
    for (bool lower : {false, true}) {
        SCOPED_TRACE(::testing::Message() << what << ", n = " << n << (lower ? ", lower" : ", upper"));
        const std::size_t K = std::size_t(lower ? 2 * n : 2 * n - 1);
        const double fill = -12345.678;
        Vec Q(2 * K, fill), g(std::size_t(n), fill), d(std::size_t(n - 1), fill);
        Vec plainQ = Q, plainG = g, plainD = d;
        (lower ? factorLower : factorUpper)(n, problem.gamma.data(), problem.delta.data(), problem.mu,
                                            Q.data(), g.data(), d.data());
        (lower ? plainFactorLower : plainFactorUpper)(n, problem.gamma.data(), problem.delta.data(),
                                                      problem.mu, plainQ.data(), plainG.data(),
                                                      plainD.data());
        ASSERT_TRUE(sameBits(Q, plainQ)) << " in Q";
        ASSERT_TRUE(sameBits(g, plainG)) << " in g";
        ASSERT_TRUE(sameBits(d, plainD)) << " in d";

        const std::size_t length = lower ? std::size_t(2 * n + 1) : std::size_t(2 * n);
        const Vec x(problem.x.begin(), problem.x.begin() + std::ptrdiff_t(length));
        for (bool transposed : {false, true}) {
            Vec y(length, fill), plainY(length, fill);
            const auto kernel = lower ? (transposed ? rotateLowerT : rotateLower)
                                      : (transposed ? rotateUpperT : rotateUpper);
            kernel(n, Q.data(), x.data(), y.data());
            plainRotate(lower, transposed, n, Q.data(), x.data(), plainY.data());
            ASSERT_TRUE(sameBits(y, plainY)) << (transposed ? " in Q'*x" : " in Q*x");
        }
    }
}

Problem randomProblem(std::mt19937_64& random, std::ptrdiff_t n, bool withSpecials)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Problem p;
    auto value = [&] { return withSpecials ? anyDouble(random) : uniform(random); };
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        p.gamma.push_back(value());
        p.delta.push_back(value());
    }
    p.mu = withSpecials ? anyDouble(random) : std::fabs(uniform(random));
    for (std::ptrdiff_t i = 0; i < 2 * n + 1; ++i) {
        p.x.push_back(value());
    }
    return p;
}

TEST(TunedKernels, ShortProblemsWithSpecialValues)
{
    std::mt19937_64 random(7);
    for (int k = 0; k < 40000; ++k) {
        const std::ptrdiff_t n = 1 + std::ptrdiff_t(random() % 12);
        compareKernels(randomProblem(random, n, true), "special values");
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(TunedKernels, LongRandomProblems)
{
    std::mt19937_64 random(11);
    for (std::ptrdiff_t n : {1, 2, 3, 1000, 250000}) {
        compareKernels(randomProblem(random, n, false), "uniform values");
        if (HasFatalFailure()) {
            return;
        }
    }
    // A problem in which mu, the diagonal and the fill-in are of similar size,
    // so the larger magnitude changes sides often, with zeros and ties.
    Problem p = randomProblem(random, 100000, false);
    for (std::size_t i = 0; i < p.gamma.size(); i += 97) {
        p.gamma[i] = 0.0;
        p.delta[i + 13 < p.delta.size() ? i + 13 : i] = p.mu;
    }
    compareKernels(p, "zeros and ties");
}

}  // namespace
