// SPDX-License-Identifier: BSD-3-Clause
//
// The special doubles (+-0, subnormals, +-Inf, NaN, +-DBL_MAX) in every
// position of gamma, delta, mu, Q, x and b: what IEEE arithmetic makes of them
// in the rotations, the factorizations, the products and the substitutions.
//
// The other inputs are moderate numbers, so that every non-finite result can
// be traced to the one special value.  Besides each kernel's own facts, every
// case checks that all outputs are written and that the entries the special
// value cannot reach, by the order of the computation, are bit for bit those
// of the same call without it.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "factor.h"
#include "products.h"
#include "rotation.h"
#include "subst.h"
#include "testing.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double tiny = std::numeric_limits<double>::denorm_min();
const double largestSubnormal = 0x0.fffffffffffffp-1022;

struct Special {
    const char* name;
    double value;
};

const Special specials[] = {
    {"+0", 0.0},
    {"-0", -0.0},
    {"smallest subnormal", tiny},
    {"-largest subnormal", -largestSubnormal},
    {"+Inf", inf},
    {"-Inf", -inf},
    {"NaN", nan},
    {"DBL_MAX", DBL_MAX},
    {"-DBL_MAX", -DBL_MAX},
};

// The host's mark for an element no kernel has written.
double unwrittenMark()
{
    double v;
    std::memcpy(&v, &hostUnwrittenBits, sizeof v);
    return v;
}

::testing::AssertionResult allWritten(const Vec& v)
{
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (hostIsUnwritten(v[k])) {
            return ::testing::AssertionFailure() << "element " << k << " not written";
        }
    }
    return ::testing::AssertionSuccess();
}

// Elements [from, to) of a and b are the same doubles.
::testing::AssertionResult sameRange(const Vec& a, const Vec& b, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k < to && k < a.size(); ++k) {
        if (!sameDouble(a[k], b[k])) {
            return ::testing::AssertionFailure()
                   << "element " << k << " is " << a[k] << ", without the special value " << b[k];
        }
    }
    return ::testing::AssertionSuccess();
}

Vec moderate(std::mt19937_64& random, std::size_t count)
{
    std::uniform_real_distribution<double> value(0.5, 2);
    Vec v(count);
    for (double& e : v)
        e = value(random);
    return v;
}

bool isBits(double v, double expected)
{
    return std::memcmp(&v, &expected, sizeof v) == 0;
}

// A rotation as makeRotation leaves it: exactly (1, 0) or (0, 1), both
// members NaN, or c^2 + s^2 = 1 up to rounding.
::testing::AssertionResult isRotation(double c, double s)
{
    if ((isBits(c, 1.0) && isBits(s, 0.0)) || (isBits(c, 0.0) && isBits(s, 1.0)) ||
        (std::isnan(c) && std::isnan(s))) {
        return ::testing::AssertionSuccess();
    }
    if (std::isfinite(c) && std::isfinite(s) && std::fabs(c * c + s * s - 1) <= 4 * DBL_EPSILON) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << c << ", " << s << ") is no rotation";
}

// makeRotation on (p, q) against the rules of its convention.
void checkMakeRotation(double p, double q)
{
    SCOPED_TRACE(::testing::Message() << "(p, q) = (" << p << ", " << q << ")");
    double r = p, zero = q, c = 7, s = 7;
    makeRotation(r, zero, c, s);
    EXPECT_TRUE(isBits(zero, 0.0)) << "the annihilated number is " << zero << ", not +0.0";
    EXPECT_TRUE(isRotation(c, s));

    const bool eitherNaN = std::isnan(p) || std::isnan(q);
    const bool bothInfinite = std::isinf(p) && std::isinf(q);
    if (q == 0 || std::isnan(q)) {
        EXPECT_TRUE(isBits(c, 1.0) && isBits(s, 0.0)) << "(c, s) = (" << c << ", " << s << ")";
    } else if (p == 0 || std::isnan(p)) {
        EXPECT_TRUE(isBits(c, 0.0) && isBits(s, 1.0)) << "(c, s) = (" << c << ", " << s << ")";
        if (!std::isnan(p)) {
            EXPECT_TRUE(sameDouble(r, -q)) << "r = " << r;
        }
    } else if (bothInfinite) {
        EXPECT_TRUE(std::isnan(c) && std::isnan(s)) << "(c, s) = (" << c << ", " << s << ")";
    } else if (std::fabs(p) > std::fabs(q)) {
        EXPECT_GT(c, 0);
        EXPECT_TRUE(r == 0 || std::signbit(r) == std::signbit(p)) << "r = " << r;
    } else {
        EXPECT_GT(s, 0);
        EXPECT_TRUE(r == 0 || std::signbit(r) != std::signbit(q)) << "r = " << r;
    }

    // r is NaN exactly when a NaN or two infinities come in, and infinite
    // exactly when one infinity comes in or sqrt(p^2 + q^2) is beyond the
    // double range.
    EXPECT_EQ(std::isnan(r), eitherNaN || bothInfinite) << "r = " << r;
    if (!eitherNaN && !bothInfinite) {
        const double length = std::hypot(p, q);  // infinite when out of range
        EXPECT_EQ(std::isinf(r), std::isinf(length)) << "r = " << r << ", |(p, q)| = " << length;
        if (std::isfinite(length)) {
            EXPECT_LE(std::fabs(std::fabs(r) - length), 4 * DBL_EPSILON * length + 2 * tiny)
                << "r = " << r << ", |(p, q)| = " << length;
        }
    }
}

TEST(SpecialValues, MakeRotationOnEveryPair)
{
    Vec values = {1.0, -3.0, 0x1p-1000, -0x1p1000};
    for (const Special& v : specials)
        values.push_back(v.value);
    for (double p : values) {
        for (double q : values) {
            checkMakeRotation(p, q);
        }
    }
}

// Random pairs close to both ends of the double range: r overflows exactly
// when sqrt(p^2 + q^2) does, and subnormals need no scaling.
TEST(SpecialValues, MakeRotationNearTheEdgesOfTheRange)
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> mantissa(0.5, 1);
    std::uniform_int_distribution<int> sign(0, 1);
    for (int trial = 0; trial < 20000; ++trial) {
        const bool large = trial % 2 == 0;
        std::uniform_int_distribution<int> exponent(large ? 1016 : -1080, large ? 1024 : -1015);
        auto draw = [&] { return (sign(random) ? -1 : 1) * std::ldexp(mantissa(random), exponent(random)); };
        const double p = draw(), q = draw();
        // Too close to the boundary for hypot to tell, in either direction.
        const double half = std::hypot(p / 2, q / 2);
        if (std::fabs(half / (DBL_MAX / 2) - 1) < 1e-14) {
            continue;
        }
        checkMakeRotation(p, q);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// The factorizations.  First affected table row, g entry and d entry for a
// special value at gamma[k], delta[k] or mu: the rows before are generated,
// and the entries before computed, without it.
enum class Where { Gamma, Delta, Mu, B };

struct Reach {
    std::size_t row, g, d;
};

Reach firstReached(bool lower, Where where, std::size_t k)
{
    if (where == Where::Mu) {
        return {0, 0, 0};
    }
    if (where == Where::Gamma) {
        // Lower: the subdiagonal rotation of column k-1 is carried into
        // gamma[k] and gives d[k-1].
        return {2 * k, k, lower && k > 0 ? k - 1 : k};
    }
    // Upper: delta[k] enters with the carry of rotation 2k in column k+1.
    return {2 * k + 1, lower ? k : k + 1, k};
}

// The entries of g and d that a NaN at gamma[k], delta[k] or mu turns into
// NaN, with mu != 0 and all else finite: makeRotation catches the NaN, gives a
// degenerate rotation and puts the NaN into r; nothing reaches the table.
void nanTargets(bool lower, Where where, std::size_t k, std::size_t n, std::set<std::size_t>& g,
                std::set<std::size_t>& d)
{
    if (where == Where::Mu) {
        for (std::size_t i = 0; i < n; ++i)
            g.insert(i);
    } else if (where == Where::Gamma) {
        g.insert(k);
        if (lower && k > 0)
            d.insert(k - 1);
    } else if (lower) {
        g.insert(k);
    } else {
        d.insert(k);
        g.insert(k + 1);
    }
}

TEST(SpecialValues, FactorWithASpecialValueInEveryPosition)
{
    const std::size_t n = 4;
    std::mt19937_64 random(17);
    for (bool lower : {false, true}) {
        const Vec gamma = moderate(random, n);
        const Vec delta = moderate(random, lower ? n : n - 1);
        const double mu = moderate(random, 1)[0];
        const Factored base = factor(lower, gamma, delta, mu);
        const std::size_t K = base.g.size() * 2 - (lower ? 0 : 1);

        for (Where where : {Where::Gamma, Where::Delta, Where::Mu}) {
            const std::size_t positions = where == Where::Gamma   ? n
                                          : where == Where::Delta ? delta.size()
                                                                  : 1;
            for (std::size_t k = 0; k < positions; ++k) {
                for (const Special& v : specials) {
                    Vec gm = gamma, dl = delta;
                    double m = mu;
                    (where == Where::Gamma ? gm[k] : where == Where::Delta ? dl[k] : m) = v.value;
                    SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << ", "
                                                      << (where == Where::Gamma   ? "gamma"
                                                          : where == Where::Delta ? "delta"
                                                                                  : "mu")
                                                      << "[" << k << "] = " << v.name);
                    const Factored f = factor(lower, gm, dl, m, unwrittenMark());
                    ASSERT_TRUE(allWritten(f.Q) && allWritten(f.g) && allWritten(f.d));

                    const Reach first = firstReached(lower, where, k);
                    EXPECT_TRUE(sameRange(f.Q, base.Q, 0, first.row)) << "c";
                    EXPECT_TRUE(sameRange(f.Q, base.Q, K, K + first.row)) << "s";
                    EXPECT_TRUE(sameRange(f.g, base.g, 0, first.g)) << "g";
                    EXPECT_TRUE(sameRange(f.d, base.d, 0, first.d)) << "d";

                    for (std::size_t row = 0; row < K; ++row) {
                        EXPECT_TRUE(isRotation(f.Q[row], f.Q[K + row])) << "row " << row;
                        // Only two infinities make a NaN rotation.
                        if (!std::isinf(v.value)) {
                            EXPECT_FALSE(std::isnan(f.Q[row])) << "row " << row;
                        }
                    }
                    if (std::isnan(v.value)) {
                        std::set<std::size_t> g, d;
                        nanTargets(lower, where, k, n, g, d);
                        for (std::size_t i = 0; i < f.g.size(); ++i) {
                            EXPECT_EQ(std::isnan(f.g[i]), g.count(i) == 1) << "g[" << i << "] = " << f.g[i];
                        }
                        for (std::size_t i = 0; i < f.d.size(); ++i) {
                            EXPECT_EQ(std::isnan(f.d[i]), d.count(i) == 1) << "d[" << i << "] = " << f.d[i];
                        }
                    }
                }
            }
        }
    }
}

// The products.  The pairs of vector positions of the table rows, in the
// order Q' applies them (Q applies them in reverse).
std::vector<std::pair<std::size_t, std::size_t>> pairsOf(bool lower, std::size_t n)
{
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < n; ++i) {
        if (lower) {
            pairs.push_back({i, n + 1 + i});  // row 2i: B row i, damping row i
            pairs.push_back({i, i + 1});      // row 2i+1: B rows i and i+1
        } else {
            if (i > 0) {
                pairs.push_back({n + i, n + i - 1});  // row 2i-1: damping rows i, i-1
            }
            pairs.push_back({i, n + i});  // row 2i: B row i, damping row i
        }
    }
    return pairs;
}

// The entries a value at x[at] (or, with row >= 0, in table row `row`)
// reaches: every rotation applied to a reached entry reaches both of its
// entries, since each is applied with the full formula.
std::vector<bool> reachedEntries(bool lower, bool transposed, std::size_t n, long at, long row)
{
    const auto pairs = pairsOf(lower, n);
    std::vector<bool> reached(2 * n + (lower ? 1 : 0), false);
    if (row < 0) {
        reached[std::size_t(at)] = true;
    }
    for (std::size_t step = 0; step < pairs.size(); ++step) {
        const std::size_t k = transposed ? step : pairs.size() - 1 - step;
        const auto& p = pairs[k];
        if (reached[p.first] || reached[p.second] || long(k) == row) {
            reached[p.first] = reached[p.second] = true;
        }
    }
    return reached;
}

Vec rotate(bool lower, bool transposed, std::size_t n, const Vec& Q, const Vec& x)
{
    Vec y(x.size(), unwrittenMark());
    auto kernel = lower ? (transposed ? rotateLowerT : rotateLower)
                        : (transposed ? rotateUpperT : rotateUpper);
    kernel(std::ptrdiff_t(n), Q.data(), x.data(), y.data());
    return y;
}

TEST(SpecialValues, ProductsWithASpecialValueInEveryPosition)
{
    std::mt19937_64 random(23);
    for (bool lower : {false, true}) {
        for (std::size_t n : {1, 2, 5}) {
            const Vec Q = factor(lower, moderate(random, n), moderate(random, lower ? n : n - 1),
                                 moderate(random, 1)[0])
                              .Q;
            const Vec x = moderate(random, 2 * n + (lower ? 1 : 0));
            const std::size_t K = Q.size() / 2;
            for (bool transposed : {false, true}) {
                const Vec base = rotate(lower, transposed, n, Q, x);
                // Positions: the entries of x, then c and s of every row.
                for (std::size_t where = 0; where < x.size() + 2 * K; ++where) {
                    for (const Special& v : specials) {
                        Vec table = Q, xv = x;
                        const bool inTable = where >= x.size();
                        const long row = inTable ? long((where - x.size()) % K) : -1;
                        (inTable ? table[where - x.size()] : xv[where]) = v.value;
                        SCOPED_TRACE(::testing::Message()
                                     << (lower ? "lower" : "upper") << (transposed ? " Q'x" : " Qx")
                                     << ", n = " << n << ", "
                                     << (inTable ? (where - x.size() < K ? "c of row " : "s of row ") : "x[")
                                     << (inTable ? row : long(where)) << "] = " << v.name);
                        const Vec y = rotate(lower, transposed, n, table, xv);
                        ASSERT_TRUE(allWritten(y));
                        const std::vector<bool> reached = reachedEntries(lower, transposed, n, long(where),
                                                                         row);
                        for (std::size_t j = 0; j < y.size(); ++j) {
                            if (!reached[j]) {
                                EXPECT_TRUE(sameDouble(y[j], base[j])) << "entry " << j;
                            } else if (std::isnan(v.value)) {
                                EXPECT_TRUE(std::isnan(y[j])) << "entry " << j << " = " << y[j];
                            } else if (std::isinf(v.value)) {
                                EXPECT_FALSE(std::isfinite(y[j])) << "entry " << j << " = " << y[j];
                            }
                        }
                    }
                }
            }
        }
    }
}

// The substitutions.  What a special value does to the entries it reaches:
// those computed from it, at and after its own (higher indices in the lower
// solve, lower ones in the upper solve).
enum class Outcome {
    AllNaN,          // NaN spreads through the recurrence
    AllNonFinite,    // an infinity spreads, as Inf or NaN
    PoleThenSpread,  // zero divisor: +-Inf with the sign of numerator times zero, then spread
    ZeroThenFinite,  // infinite divisor: y[k] = +-0, the rest finite again
    AllFinite,
    Unspecified,  // overflow depends on the other values
};

struct SubstRule {
    Where where;
    const char* special;
    Outcome outcome;
};

const SubstRule substRules[] = {
    {Where::Gamma, "+0", Outcome::PoleThenSpread},
    {Where::Gamma, "-0", Outcome::PoleThenSpread},
    {Where::Gamma, "smallest subnormal", Outcome::AllNonFinite},  // b/gamma overflows
    {Where::Gamma, "-largest subnormal", Outcome::Unspecified},
    {Where::Gamma, "+Inf", Outcome::ZeroThenFinite},
    {Where::Gamma, "-Inf", Outcome::ZeroThenFinite},
    {Where::Gamma, "NaN", Outcome::AllNaN},
    {Where::Gamma, "DBL_MAX", Outcome::AllFinite},
    {Where::Gamma, "-DBL_MAX", Outcome::AllFinite},
    {Where::Delta, "+0", Outcome::AllFinite},
    {Where::Delta, "-0", Outcome::AllFinite},
    {Where::Delta, "smallest subnormal", Outcome::AllFinite},
    {Where::Delta, "-largest subnormal", Outcome::AllFinite},
    {Where::Delta, "+Inf", Outcome::AllNonFinite},
    {Where::Delta, "-Inf", Outcome::AllNonFinite},
    {Where::Delta, "NaN", Outcome::AllNaN},
    {Where::Delta, "DBL_MAX", Outcome::Unspecified},
    {Where::Delta, "-DBL_MAX", Outcome::Unspecified},
    {Where::B, "+0", Outcome::AllFinite},
    {Where::B, "-0", Outcome::AllFinite},
    {Where::B, "smallest subnormal", Outcome::AllFinite},
    {Where::B, "-largest subnormal", Outcome::AllFinite},
    {Where::B, "+Inf", Outcome::AllNonFinite},
    {Where::B, "-Inf", Outcome::AllNonFinite},
    {Where::B, "NaN", Outcome::AllNaN},
    {Where::B, "DBL_MAX", Outcome::Unspecified},
    {Where::B, "-DBL_MAX", Outcome::Unspecified},
};

double specialValue(const char* name)
{
    for (const Special& v : specials) {
        if (std::string(v.name) == name)
            return v.value;
    }
    ADD_FAILURE() << "no special value " << name;
    return 0;
}

TEST(SpecialValues, SubstWithASpecialValueInEveryPosition)
{
    const std::size_t n = 4;
    std::mt19937_64 random(29);
    for (bool lower : {false, true}) {
        const Vec gamma = moderate(random, n), delta = moderate(random, n - 1), b = moderate(random, n);
        auto solve = [lower](const Vec& gm, const Vec& dl, const Vec& bv) {
            Vec y(gm.size(), unwrittenMark());
            (lower ? substLower : substUpper)(std::ptrdiff_t(gm.size()), gm.data(), dl.data(), bv.data(),
                                              y.data());
            return y;
        };
        const Vec base = solve(gamma, delta, b);
        for (const SubstRule& rule : substRules) {
            const std::size_t positions = rule.where == Where::Delta ? n - 1 : n;
            for (std::size_t k = 0; k < positions; ++k) {
                Vec gm = gamma, dl = delta, bv = b;
                const double v = specialValue(rule.special);
                (rule.where == Where::Gamma ? gm : rule.where == Where::Delta ? dl : bv)[k] = v;
                SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << ", "
                                                  << (rule.where == Where::Gamma   ? "gamma"
                                                      : rule.where == Where::Delta ? "delta"
                                                                                   : "b")
                                                  << "[" << k << "] = " << rule.special);
                const Vec y = solve(gm, dl, bv);
                ASSERT_TRUE(allWritten(y));

                // The entry computed first from the special value, and the
                // order in which the later ones follow.
                const std::size_t first = rule.where != Where::Delta ? k : lower ? k + 1 : k;
                auto reached = [&](std::size_t j) { return lower ? j >= first : j <= first; };
                for (std::size_t j = 0; j < n; ++j) {
                    if (!reached(j)) {
                        EXPECT_TRUE(sameDouble(y[j], base[j])) << "y[" << j << "]";
                        continue;
                    }
                    const bool atFirst = j == first;
                    switch (rule.outcome) {
                    case Outcome::AllNaN: EXPECT_TRUE(std::isnan(y[j])) << "y[" << j << "] = " << y[j]; break;
                    case Outcome::AllNonFinite:
                        EXPECT_FALSE(std::isfinite(y[j])) << "y[" << j << "] = " << y[j];
                        break;
                    case Outcome::PoleThenSpread:
                        if (atFirst) {
                            // The numerator, from the entries computed before.
                            const bool hasPrevious = lower ? j > 0 : j + 1 < n;
                            const double numerator = hasPrevious ? b[j] - (lower ? delta[j - 1] * base[j - 1]
                                                                                 : delta[j] * base[j + 1])
                                                                 : b[j];
                            EXPECT_TRUE(std::isinf(y[j])) << "y[" << j << "] = " << y[j];
                            EXPECT_EQ(std::signbit(y[j]), std::signbit(numerator) != std::signbit(v));
                        } else {
                            EXPECT_FALSE(std::isfinite(y[j])) << "y[" << j << "] = " << y[j];
                        }
                        break;
                    case Outcome::ZeroThenFinite:
                        if (atFirst) {
                            EXPECT_EQ(y[j], 0.0) << "y[" << j << "] = " << y[j];
                        } else {
                            EXPECT_TRUE(std::isfinite(y[j])) << "y[" << j << "] = " << y[j];
                        }
                        break;
                    case Outcome::AllFinite:
                        EXPECT_TRUE(std::isfinite(y[j])) << "y[" << j << "] = " << y[j];
                        break;
                    case Outcome::Unspecified: break;
                    }
                }
            }
        }
    }
}

}  // namespace
