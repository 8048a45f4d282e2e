// SPDX-License-Identifier: BSD-3-Clause
//
// makeRotation and applyRotation, exact to the bit.
#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "rotation.h"
#include "testing.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct MakeCase {
    double p, q;  // on entry
    double c, s, r;
};

// Each row: the rotation and r that (p, q) gives; the second number is
// always +0.0 on return.
const MakeCase makeCases[] = {
    {1, 1, -0.7071067811865475, 0.7071067811865475, -1.414213562373095},
    {3, 4, -0.6000000000000001, 0.8, -5},
    {4, 3, 0.8, -0.6000000000000001, 5},
    {-2, 0, 1, 0, -2},
    {0, 5, 0, 1, -5},
    {2, -2, 0.7071067811865475, 0.7071067811865475, 2.82842712474619},
    {-1, -1, -0.7071067811865475, 0.7071067811865475, 1.414213562373095},
    {-0.0, 3, 0, 1, -3},
    {3, -0.0, 1, 0, 3},
    {-0.0, -0.0, 1, 0, +0.0},  // r is 1*(-0) - 0*(-0) = +0, not p
    {2, nan, 1, 0, nan},
    {nan, 2, 0, 1, nan},
    {1, inf, -0.0, 1, -inf},
    {inf, inf, nan, nan, nan},  // two infinities
    {-inf, inf, nan, nan, nan},
    {inf, 1, 1, -0.0, inf},
    // r overflows only when sqrt(p^2 + q^2) leaves the double range.
    {1.5e308, 1.5e308, -0.7071067811865475, 0.7071067811865475, -inf},
    {1e308, 1e308, -0.7071067811865475, 0.7071067811865475, 2 * (-0.7071067811865475 * 1e308)},
    // Subnormal values need no scaling: t*t + 1 stays in [1, 2].  The two
    // products round to multiples of 2^-1074 that still sum to -5*2^-1060.
    {std::ldexp(3, -1060), std::ldexp(4, -1060), -0.6000000000000001, 0.8, std::ldexp(-5, -1060)},
};

TEST(MakeRotation, TableOfCases)
{
    for (const MakeCase& k : makeCases) {
        double first = k.p, second = k.q, c = 7, s = 7;
        makeRotation(first, second, c, s);
        SCOPED_TRACE(::testing::Message() << "(p, q) = (" << k.p << ", " << k.q << ")");
        EXPECT_TRUE(sameDouble(c, k.c)) << "c = " << c;
        EXPECT_TRUE(sameDouble(s, k.s)) << "s = " << s;
        EXPECT_TRUE(sameDouble(first, k.r)) << "r = " << first;
        EXPECT_TRUE(sameDouble(second, 0.0)) << "second = " << second;
    }
}

// The c of (3, 4) is the product s*t, not p/r.
TEST(MakeRotation, OtherMemberIsProductWithT)
{
    double p = 3, q = 4, c, s;
    makeRotation(p, q, c, s);
    EXPECT_TRUE(sameDouble(c, 0.8 * -0.75));
    EXPECT_FALSE(sameDouble(c, -0.6));
}

struct ApplyCase {
    double u, v, c, s;
    double first, second;
};

const ApplyCase applyCases[] = {
    {1, 2, 0.6, 0.8, -1, 2},
    {1, 2, 0.6, -0.8, 2.2, 0.3999999999999999},  // the transpose
    {1, 2, 0.8, -0.6000000000000001, 2, 1},      // the rotation of (4, 3)
    {2, 1, 0.8, 0.6000000000000001, 1, 2},       // and its transpose
    {3, 4, -0.6000000000000001, 0.8, -5, 0},     // the rotation of (3, 4)
};

TEST(ApplyRotation, TableOfCases)
{
    for (const ApplyCase& k : applyCases) {
        double first = k.u, second = k.v;
        applyRotation(first, second, k.c, k.s);
        SCOPED_TRACE(::testing::Message()
                     << "(u, v) = (" << k.u << ", " << k.v << "), (c, s) = (" << k.c << ", " << k.s << ")");
        EXPECT_TRUE(sameDouble(first, k.first)) << first;
        EXPECT_TRUE(sameDouble(second, k.second)) << second;
    }
}

// makeRotation's r is computed exactly as applyRotation's first result.
TEST(Rotations, MakeAgreesWithApplyOnRandomPairs)
{
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return std::ldexp(double(state >> 11) / 9007199254740992.0 - 0.5, int(state % 200) - 100);
    };
    for (int trial = 0; trial < 100000; ++trial) {
        const double p = next(), q = next();
        double r = p, zero = q, c, s;
        makeRotation(r, zero, c, s);
        double u = p, v = q;
        applyRotation(u, v, c, s);
        ASSERT_TRUE(sameDouble(u, r));
        ASSERT_LE(std::fabs(v), 4e-16 * std::fabs(r));
        ASSERT_LE(std::fabs(c * c + s * s - 1.0), 4 * DBL_EPSILON);
    }
}

}  // namespace
