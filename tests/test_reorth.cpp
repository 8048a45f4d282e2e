// SPDX-License-Identifier: BSD-3-Clause
//
// Classical Gram-Schmidt (reorth/): every SIMD path this processor runs and
// every count of threads gives the plain loops' bits, on sizes around the
// lanes and the chunks and on blocks with gaps; the inner products and norms
// against long-double sums, on ordinary and extreme inputs; and the second
// pass, where it runs, restores orthogonality that one pass leaves lost.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform.h"  // usableCores
#include "reorthPaths.h"
#include "reorthReference.h"
#include "testing.h"

namespace {

using bandqr::dotChunk;
using bandqr::detail::ReorthPath;
using Vec = std::vector<double>;
using Index = std::vector<std::size_t>;

std::vector<const ReorthPath*> reorthPaths()
{
    const ReorthPath* paths[8];
    const int count = bandqr::detail::availableReorthPaths(paths, 8);
    return std::vector<const ReorthPath*>(paths, paths + count);
}

const int threadCounts[] = {1, 2, 3, 7, 0};

Vec randomVector(std::size_t n, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Vec v(n);
    for (double& x : v) {
        x = uniform(random);
    }
    return v;
}

// A basis with orthonormal columns (modified Gram-Schmidt twice, in long
// double), n by k, column stride ld.
Vec orthonormalBasis(std::size_t n, std::size_t k, std::size_t ld, std::mt19937_64& random)
{
    Vec Q = randomVector(ld * k, random);
    for (std::size_t c = 0; c < k; ++c) {
        double* q = &Q[c * ld];
        for (int twice = 0; twice < 2; ++twice) {
            for (std::size_t d = 0; d < c; ++d) {
                const double* p = &Q[d * ld];
                long double s = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    s += static_cast<long double>(p[i]) * q[i];
                }
                for (std::size_t i = 0; i < n; ++i) {
                    q[i] = static_cast<double>(q[i] - s * p[i]);
                }
            }
        }
        long double s = 0;
        for (std::size_t i = 0; i < n; ++i) {
            s += static_cast<long double>(q[i]) * q[i];
        }
        const long double norm = std::sqrt(s);
        for (std::size_t i = 0; i < n; ++i) {
            q[i] = static_cast<double>(q[i] / norm);
        }
    }
    return Q;
}

// The largest |q_c' * w| over the columns c < k, in long double, over ||w||.
double lostOrthogonality(const Vec& Q, std::size_t n, std::size_t k, std::size_t ld, const Vec& w)
{
    long double largest = 0, ww = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ww += static_cast<long double>(w[i]) * w[i];
    }
    for (std::size_t c = 0; c < k; ++c) {
        long double s = 0;
        for (std::size_t i = 0; i < n; ++i) {
            s += static_cast<long double>(Q[c * ld + i]) * w[i];
        }
        largest = std::max(largest, std::fabs(s));
    }
    return static_cast<double>(largest / std::sqrt(ww));
}

// One case of the bit-identity table: n rows, a column stride, and the
// blocks of columns.
struct Case {
    std::size_t n;
    std::size_t ld;
    Index first, last;
};

std::size_t columnsOf(const Case& c)
{
    std::size_t k = 0;
    for (std::size_t b = 0; b < c.first.size(); ++b) {
        k += c.last[b] - c.first[b];
    }
    return k;
}

std::size_t widthOf(const Case& c)
{
    std::size_t width = 0;
    for (std::size_t b = 0; b < c.last.size(); ++b) {
        width = std::max(width, c.last[b]);
    }
    return width;
}

std::vector<Case> cases()
{
    const std::size_t chunk = dotChunk;
    return {
        {1, 1, {0}, {1}},
        {7, 7, {0}, {3}},
        {8, 9, {0}, {9}},
        {9, 13, {0, 2}, {1, 11}},
        {31, 31, {0}, {17}},
        {chunk - 1, chunk + 3, {0, 4, 6}, {3, 4, 13}},  // an empty block between two
        {chunk, chunk, {1}, {8}},
        {chunk + 1, chunk + 1, {0, 5}, {2, 7}},
        {3 * chunk + 5, 3 * chunk + 8, {0, 3, 9}, {2, 8, 20}},  // several chunks, gaps
        {7 * chunk, 7 * chunk, {0}, {33}},
        {20000, 20003, {2, 10}, {9, 12}},
    };
}

// w near span(Q): Q*c plus a little of a random vector, so that one pass
// loses most of w and the second pass runs.
Vec nearlyInSpan(const Vec& Q, std::size_t n, std::size_t ld, const Case& c, double little,
                 std::mt19937_64& random)
{
    Vec w = randomVector(n, random);
    for (double& x : w) {
        x *= little;
    }
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (std::size_t b = 0; b < c.first.size(); ++b) {
        for (std::size_t col = c.first[b]; col < c.last[b]; ++col) {
            const double coefficient = uniform(random);
            for (std::size_t i = 0; i < n; ++i) {
                w[i] = w[i] + Q[col * ld + i] * coefficient;
            }
        }
    }
    return w;
}

TEST(ReorthPaths, EveryPathAndThreadCountGivesThePlainLoopsBits)
{
    std::mt19937_64 random(23);
    const std::vector<const ReorthPath*> paths = reorthPaths();
    ASSERT_FALSE(paths.empty());
    for (const Case& c : cases()) {
        const std::size_t k = columnsOf(c);
        const Vec Q = randomVector(c.ld * widthOf(c), random);
        // A random w (one pass), and one nearly in span(Q) (two passes where
        // the columns are independent).
        const Vec ws[] = {randomVector(c.n, random), nearlyInSpan(Q, c.n, c.ld, c, 1e-9, random)};
        for (const Vec& w0 : ws) {
            Vec w = w0, h(k);
            bandqr::reference::projectOut(w.data(), c.n, Q.data(), c.ld, c.first.data(), c.last.data(),
                                          c.first.size(), h.data());
            Vec wr = w0, hr(k);
            const double before = bandqr::reference::twoNorm(w0.data(), c.n);
            double afterRef = -1;
            const int passesRef = bandqr::reference::reorthogonalise(
                wr.data(), c.n, Q.data(), c.ld, c.first.data(), c.last.data(), c.first.size(), before,
                &afterRef, hr.data());
            for (const ReorthPath* path : paths) {
                SCOPED_TRACE(std::string(path->name) + ", n = " + std::to_string(c.n));
                EXPECT_TRUE(sameDouble(bandqr::detail::dotProductOn(*path, Q.data(), w0.data(), c.n),
                                       bandqr::reference::dotProduct(Q.data(), w0.data(), c.n)));
                EXPECT_TRUE(sameDouble(bandqr::detail::twoNormOn(*path, w0.data(), c.n), before));
                for (int threads : threadCounts) {
                    SCOPED_TRACE("threads " + std::to_string(threads));
                    Vec v = w0, g(k, -1.0);
                    bandqr::detail::projectOutOn(*path, threads, v.data(), c.n, Q.data(), c.ld,
                                                 c.first.data(), c.last.data(), c.first.size(), g.data());
                    EXPECT_TRUE(sameDoubles(g, h));
                    EXPECT_TRUE(sameDoubles(v, w));
                    Vec vr = w0, gr(k, -1.0);
                    double after = -1;
                    const int passes = bandqr::detail::reorthogonaliseOn(
                        *path, threads, vr.data(), c.n, Q.data(), c.ld, c.first.data(), c.last.data(),
                        c.first.size(), before, &after, gr.data());
                    EXPECT_EQ(passes, passesRef);
                    EXPECT_TRUE(sameDouble(after, afterRef));
                    EXPECT_TRUE(sameDoubles(gr, hr));
                    EXPECT_TRUE(sameDoubles(vr, wr));
                }
            }
            // The public functions: the chosen path, the automatic count.
            Vec v = w0, g(k);
            bandqr::projectOut(v.data(), c.n, Q.data(), c.ld, c.first.data(), c.last.data(), c.first.size(),
                               g.data());
            EXPECT_TRUE(sameDoubles(v, w));
            EXPECT_TRUE(sameDoubles(g, h));
        }
    }
}

// Signed zeros, subnormal, huge and non-finite values go through every path
// as through the plain loops (a product that overflows, inf - inf).
TEST(ReorthPaths, ExtremeValuesGiveThePlainLoopsBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = 37, ld = 40;
    const Index first = {0, 3}, last = {2, 6};
    Vec Q(ld * 6), w0(n);
    for (std::size_t i = 0; i < Q.size(); ++i) {
        const double values[] = {-0.0, 0.0, 1e300, -1e-310, 1.0, -3.0, 0.5};
        Q[i] = values[i % 7];
    }
    const double entries[][4] = {
        {-0.0, -0.0, -0.0, -0.0}, {1e300, -1e300, 2.0, 1e-320}, {inf, 1.0, -0.0, 2.0}, {nan, 1.0, 1.0, 1.0}};
    for (const auto& e : entries) {
        for (std::size_t i = 0; i < n; ++i) {
            w0[i] = e[i % 4];
        }
        Vec w = w0, h(5);
        bandqr::reference::projectOut(w.data(), n, Q.data(), ld, first.data(), last.data(), 2, h.data());
        for (const ReorthPath* path : reorthPaths()) {
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(path->name) + ", threads " + std::to_string(threads));
                Vec v = w0, g(5);
                bandqr::detail::projectOutOn(*path, threads, v.data(), n, Q.data(), ld, first.data(),
                                             last.data(), 2, g.data());
                EXPECT_TRUE(sameDoubles(g, h));
                EXPECT_TRUE(sameDoubles(v, w));
            }
            EXPECT_TRUE(sameDouble(bandqr::detail::twoNormOn(*path, w0.data(), n),
                                   bandqr::reference::twoNorm(w0.data(), n)));
        }
    }
}

TEST(ReorthPaths, NoColumnsNoRowsNoChange)
{
    const Vec Q(12, 1.0);
    const Index first = {2, 0}, last = {2, 0};
    Vec w = {3.0, -4.0}, h = {7.0};
    double after = -1;
    for (const ReorthPath* path : reorthPaths()) {
        EXPECT_EQ(bandqr::detail::reorthogonaliseOn(*path, 3, w.data(), 2, Q.data(), 2, first.data(),
                                                    last.data(), 2, 5.0, &after, h.data()),
                  0);
        EXPECT_EQ(after, 5.0);
        EXPECT_TRUE(sameDoubles(w, Vec({3.0, -4.0})));
        EXPECT_TRUE(sameDoubles(h, Vec({7.0})));  // untouched
        // Zero rows: the inner products are zero, w has nothing to change.
        const Index one = {0}, three = {3};
        Vec g(3, -1.0);
        bandqr::detail::projectOutOn(*path, 2, w.data(), 0, Q.data(), 1, one.data(), three.data(), 1,
                                     g.data());
        EXPECT_TRUE(sameDoubles(g, Vec(3, 0.0)));
        EXPECT_EQ(bandqr::detail::twoNormOn(*path, w.data(), 0), 0.0);
    }
}

TEST(ReorthPaths, TheChosenPathIsTheOneTheEnvironmentAsksForIfThisProcessorRunsIt)
{
    const std::vector<const ReorthPath*> paths = reorthPaths();
    const ReorthPath* expected = paths.back();
    const char* requested = std::getenv("BANDQR_SIMD");
    for (const ReorthPath* path : paths) {
        if (requested != nullptr && std::string(requested) == path->name) {
            expected = path;
        }
    }
    EXPECT_EQ(&bandqr::detail::reorthPath(), expected) << bandqr::detail::reorthPath().name;
}

TEST(ReorthPaths, ThreadsOnlyForLongPasses)
{
    EXPECT_EQ(bandqr::detail::reorthThreads(0, 0), 1);
    EXPECT_EQ(bandqr::detail::reorthThreads(200, 150), 1);
    EXPECT_EQ(bandqr::detail::reorthThreads(65536, 31), 1);
    EXPECT_EQ(bandqr::detail::reorthThreads(65536, 32), std::min(2, bandqr::detail::usableCores()));
    EXPECT_EQ(bandqr::detail::reorthThreads(65536, 100), std::min(6, bandqr::detail::usableCores()));
    EXPECT_EQ(bandqr::detail::reorthThreads(1000000, 400), bandqr::detail::usableCores());
}

// A sum carried as hi + lo, each product split exactly (Dekker's product,
// Veltkamp's split: no FMA) and each addition's error kept (Knuth's
// two-sum): about 2^-100 relative on these inputs, whatever long double is
// (it is double under valgrind, on MSVC and on arm64 macOS).
struct DoubleDouble {
    double hi = 0, lo = 0;
    void add(double a)
    {
        const double s = hi + a;
        const double b = s - hi;
        lo = lo + ((hi - (s - b)) + (a - b));
        hi = s;
    }
    static void split(double a, double& high, double& low)
    {
        const double c = 134217729.0 * a;  // 2^27 + 1
        high = c - (c - a);
        low = a - high;
    }
    void addProduct(double a, double b)
    {
        const double p = a * b;
        double ah, al, bh, bl;
        split(a, ah, al);
        split(b, bh, bl);
        add(p);
        add(((ah * bh - p) + ah * bl + al * bh) + al * bl);
    }
    double value() const { return hi + lo; }
};

// The inner products and the norm against double-double sums: within the
// bound of a sum of n products, n*eps*sum|x_i*y_i|, and far inside it.
TEST(Reorth, InnerProductsAndNormsAgainstDoubleDoubleSums)
{
    std::mt19937_64 random(5);
    for (std::size_t n : {std::size_t(1), std::size_t(1000), std::size_t(100003)}) {
        const Vec x = randomVector(n, random), y = randomVector(n, random);
        DoubleDouble exact, xx;
        double magnitude = 0;
        for (std::size_t i = 0; i < n; ++i) {
            exact.addProduct(x[i], y[i]);
            magnitude += std::fabs(x[i] * y[i]);
            xx.addProduct(x[i], x[i]);
        }
        const double error = std::fabs(bandqr::dotProduct(x.data(), y.data(), n) - exact.value());
        EXPECT_LE(error, 0.25 * double(n) * DBL_EPSILON * magnitude) << n;
        const double norm = std::sqrt(xx.value());
        EXPECT_NEAR(bandqr::twoNorm(x.data(), n), norm, 4.0 * DBL_EPSILON * norm) << n;
    }
}

// The norm where the plain sum of squares under- or overflows, and of
// non-finite and zero vectors.
TEST(Reorth, TwoNormOnExtremeInputs)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct NormCase {
        const char* name;
        Vec x;
        double expected;  // NaN: a NaN
    };
    const std::size_t n = 5000;
    Vec mixed(n, 1e-200);
    mixed[17] = 3e-190;
    std::vector<NormCase> table = {
        {"1e-200 entries", Vec(n, 1e-200), 1e-200 * std::sqrt(double(n))},
        {"1e200 entries", Vec(n, -1e200), 1e200 * std::sqrt(double(n))},
        {"one subnormal", Vec{0.0, -4e-320, 0.0}, 4e-320},
        {"largest double", Vec{DBL_MAX, DBL_MAX}, inf},  // the norm itself overflows
        {"near the largest", Vec{DBL_MAX / 2, DBL_MAX / 2}, DBL_MAX / std::sqrt(2.0)},
        {"an infinity", Vec{1.0, -inf, 2.0}, inf},
        {"a NaN", Vec{1.0, nan, 2.0}, nan},
        {"a NaN and an infinity", Vec{nan, inf}, nan},
        {"an infinity and a NaN", Vec{-inf, nan}, nan},
        {"zeros", Vec(100, -0.0), 0.0},
    };
    long double s = 0;
    for (double v : mixed) {
        s += (static_cast<long double>(v) * 1e190L) * (static_cast<long double>(v) * 1e190L);
    }
    table.push_back({"mixed tiny", mixed, static_cast<double>(std::sqrt(s) / 1e190L)});
    for (const NormCase& c : table) {
        for (const ReorthPath* path : reorthPaths()) {
            SCOPED_TRACE(std::string(c.name) + ", " + path->name);
            const double norm = bandqr::detail::twoNormOn(*path, c.x.data(), c.x.size());
            EXPECT_TRUE(sameDouble(norm, bandqr::reference::twoNorm(c.x.data(), c.x.size())));
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(norm)) << norm;
            } else if (std::isinf(c.expected) || c.expected == 0) {
                EXPECT_EQ(norm, c.expected);
            } else {
                // A sum of n squares: its rounding, not a lost scale.
                EXPECT_NEAR(norm, c.expected, 64.0 * DBL_EPSILON * c.expected);
            }
        }
    }
}

// One pass leaves a w nearly in span(Q) far from orthogonal to it; the
// second pass, which reorthogonalise takes there, brings it to rounding
// level, on every path and count of threads.  A random w takes one pass and
// ends as orthogonal.
TEST(Reorth, TheSecondPassRunsWhereOneLeavesOrthogonalityLostAndRestoresIt)
{
    std::mt19937_64 random(11);
    const std::size_t n = 3 * dotChunk + 100, ld = n + 3, k = 40;
    const Vec Q = orthonormalBasis(n, k, ld, random);
    const Case c{n, ld, {0, 25, 25}, {25, 25, 40}};  // with an empty block
    const double roundingLevel = 4.0 * std::sqrt(double(n)) * DBL_EPSILON;
    const Vec near = nearlyInSpan(Q, n, ld, c, 1e-10, random);
    const Vec far = randomVector(n, random);
    for (const ReorthPath* path : reorthPaths()) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(path->name) + ", threads " + std::to_string(threads));
            Vec once = near, h(k);
            bandqr::detail::projectOutOn(*path, threads, once.data(), n, Q.data(), ld, c.first.data(),
                                         c.last.data(), 3, h.data());
            EXPECT_GT(lostOrthogonality(Q, n, k, ld, once), 1e4 * roundingLevel);

            Vec w = near;
            double after = -1;
            const double before = bandqr::twoNorm(w.data(), n);
            EXPECT_EQ(bandqr::detail::reorthogonaliseOn(*path, threads, w.data(), n, Q.data(), ld,
                                                        c.first.data(), c.last.data(), 3, before, &after,
                                                        h.data()),
                      2);
            EXPECT_LE(lostOrthogonality(Q, n, k, ld, w), roundingLevel);
            EXPECT_TRUE(sameDouble(after, bandqr::twoNorm(w.data(), n)));
            EXPECT_LT(after, 1e-8 * before);

            Vec v = far;
            const double farBefore = bandqr::twoNorm(v.data(), n);
            EXPECT_EQ(bandqr::detail::reorthogonaliseOn(*path, threads, v.data(), n, Q.data(), ld,
                                                        c.first.data(), c.last.data(), 3, farBefore, &after,
                                                        h.data()),
                      1);
            EXPECT_LE(lostOrthogonality(Q, n, k, ld, v), roundingLevel);
        }
    }
}

}  // namespace
