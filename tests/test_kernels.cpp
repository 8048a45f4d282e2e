// SPDX-License-Identifier: BSD-3-Clause
//
// The kernels on the worked examples, exact to the bit, and the
// order-of-application facts of the products.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "factor.h"
#include "products.h"
#include "subst.h"
#include "testing.h"

using namespace bandqr;

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double unwritten = -12345.678;  // what the outputs hold before a kernel runs

// Picks one of the four product kernels by family and direction and returns what it wrote.
// Transposed applies Q', otherwise Q; x must hold 2n entries for an upper factor and 2n+1 for a
// lower one.
Vec rotate(bool lower, bool transposed, const Vec& Q, const Vec& x)
{
    // Integer division serves both families: 4 entries give n = 2 for the upper one, 5 give n = 2
    // for the lower one, and a single entry gives the lower n = 0.
    const std::ptrdiff_t n = std::ptrdiff_t(x.size() / 2);
    // Prefilled with the marker so that an entry the kernel leaves unwritten shows up in a
    // comparison instead of passing as a plausible zero.
    Vec y(x.size(), unwritten);
    // The nested choice compiles because the four kernels share one signature and so one function
    // pointer type.
    auto kernel = lower ? (transposed ? rotateLowerT : rotateLower)
                        : (transposed ? rotateUpperT : rotateUpper);
    kernel(n, Q.data(), x.data(), y.data());
    return y;
}

// One factorization of [B; mu*I] into Q*[R; 0]: the inputs, then the rotations and the two
// diagonals of R that must come out. A new row can be checked by hand through R'R = B'B + mu^2*I.
struct FactorCase {
    const char* what;
    bool lower;
    Vec gamma, delta;
    double mu;
    // Its length is 2(2n-1) for an upper row and 4n for a lower one: six numbers and eight numbers
    // for n = 2.
    Vec Q;  // column-major: all c, then all s
    // The diagonal of R, n entries, and its superdiagonal, n-1 entries, so d is empty for n = 1.
    Vec g, d;
};

// The values are compared exactly, so -0.6000000000000001 must not be tidied to -0.6. For the
// upper worked example B'B + I = [2 1; 1 6]: g[0]^2 = 2, d[0] = 1/g[0] = -0.707107 and g[1]^2 = 6
// - 0.5 = 5.5. The signs of g and d are part of the expected result, although R'R cannot tell
// them.
const FactorCase factorCases[] = {
    {"upper worked example",
     false,
     {1, 2},
     {1},
     1,
     {-0.7071067811865475, 0.8164965809277261, 0.8528028654224417, 0.7071067811865475, -0.5773502691896258,
      -0.5222329678670935},
     {-1.414213562373095, 2.3452078799117144},
     {-0.7071067811865475}},
    {"upper n = 1", false, {3}, {}, 4, {-0.6000000000000001, 0.8}, {-5}, {}},
    {"upper zero gamma[0]",
     false,
     {0, 2},
     {1},
     1,
     {0, -0.7071067811865475, 0.8164965809277261, 1, 0.7071067811865475, 0.5773502691896258},
     {-1, 2.4494897427831783},
     {0}},
    {"upper zero gamma[1]",
     false,
     {1, 0},
     {1},
     1,
     {-0.7071067811865475, 0.8164965809277261, 0, 0.7071067811865475, -0.5773502691896258, 1},
     {-1.414213562373095, -1.2247448713915892},
     {-0.7071067811865475}},
    {"upper zero gamma, mu = 0", false, {0, 2}, {1}, 0, {1, 1, 1, 0, 0, 0}, {0, 2}, {1}},
    {"lower worked example",
     true,
     {1, 2},
     {1, 1},
     1,
     {-0.7071067811865475, 0.8164965809277261, 0.8528028654224417, 0.8864052604279183, 0.7071067811865475,
      0.5773502691896258, -0.5222329678670934, -0.4629100498862757},
     {-1.7320508075688776, 2.1602468994692865},
     {-1.1547005383792517}},
    {"lower n = 1",
     true,
     {1},
     {2},
     2,
     {-0.4472135954999579, 0.7453559924999299, 0.8944271909999159, 0.6666666666666666},
     {-3},
     {}},
    {"lower n = 1, mu = 0", true, {3}, {4}, 0, {1, -0.6000000000000001, 0, 0.8}, {-5}, {}},
    {"lower mu = 0",
     true,
     {1, 2},
     {1, 1},
     0,
     {1, -0.7071067811865475, 1, 0.8164965809277261, 0, 0.7071067811865475, 0, 0.5773502691896258},
     {-1.414213562373095, -1.7320508075688776},
     {-1.414213562373095}},
    {"lower mu = 0, delta zero",
     true,
     {1.5, -2, 3},
     {0, 0, 0},
     0,
     {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
     {1.5, -2, 3},
     {0, 0}},
    {"lower zero gamma[0]",
     true,
     {0, 2},
     {1, 1},
     1,
     {0, 0.7071067811865475, 0.8164965809277261, 0.8660254037844387, 1, 0.7071067811865475,
      -0.5773502691896258, -0.4999999999999999},
     {-1.414213562373095, 2.0000000000000004},
     {-1.414213562373095}},
    {"lower zero gamma and delta, mu = 0",
     true,
     {0, 2},
     {0, 1},
     0,
     {1, 1, 1, 0.8944271909999159, 0, 0, 0, -0.4472135954999579},
     {0, 2.23606797749979},
     {0}},
};

TEST(FactorKernels, WorkedExamples)
{
    for (const FactorCase& k : factorCases) {
        SCOPED_TRACE(k.what);
        const Factored f = factor(k.lower, k.gamma, k.delta, k.mu);
        EXPECT_TRUE(sameDoubles(f.Q, k.Q)) << "Q";
        EXPECT_TRUE(sameDoubles(f.g, k.g)) << "g";
        EXPECT_TRUE(sameDoubles(f.d, k.d)) << "d";
    }
}

// With mu = 0 the upper factorization has nothing to do: every rotation is
// (1, 0), R = B.
TEST(FactorKernels, UpperWithoutDampingLeavesB)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-3, 3);
    Vec gamma(50), delta(49);
    for (double& v : gamma)
        v = value(random);
    for (double& v : delta)
        v = value(random);
    const Factored f = factor(false, gamma, delta, 0.0);
    // For n = 50 there are 2n - 1 = 99 rotations: 99 values of c, set to one on the next line,
    // then 99 values of s left at zero.
    Vec identityRows(2 * 99, 0.0);
    std::fill(identityRows.begin(), identityRows.begin() + 99, 1.0);
    EXPECT_TRUE(sameDoubles(f.Q, identityRows));
    EXPECT_TRUE(sameDoubles(f.g, gamma));
    EXPECT_TRUE(sameDoubles(f.d, delta));
}

const double six = 5e-7;  // the products' examples are given to six decimals

void expectNear(const Vec& actual, const Vec& expected, double tolerance)
{
    // A size mismatch returns from this helper before the loop could index past the shorter
    // vector; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
    }
}

// A plain sum of squares without scaling, which is enough for the small entries used here.
double norm(const Vec& v)
{
    double sum = 0;
    for (double e : v)
        sum += e * e;
    return std::sqrt(sum);
}

TEST(ProductKernels, UpperExamples)
{
    // A single rotation with c = -0.6 and s = 0.8. Q'x is [c*x0 - s*x1; s*x0 + c*x1], so [3; 4]
    // gives -1.8 - 3.2 = -5 and 2.4 - 2.4 = 0. Q flips the sign of s, hence the -0.8 in the third
    // check.
    const Vec Q1 = factor(false, {3}, {}, 4).Q;
    EXPECT_TRUE(sameDoubles(rotate(false, true, Q1, {3, 4}), {-5, 0}));
    EXPECT_TRUE(sameDoubles(rotate(false, true, Q1, {1, 0}), {-0.6000000000000001, 0.8}));
    EXPECT_TRUE(sameDoubles(rotate(false, false, Q1, {1, 0}), {-0.6000000000000001, -0.8}));

    const Factored f = factor(false, {1, 2}, {1}, 1);
    const Vec x = {1, 2, 3, 4};
    const Vec qtx = rotate(false, true, f.Q, x);
    const Vec qx = rotate(false, false, f.Q, x);
    expectNear(qtx, {-2.828427, 2.984810, -3.464102, 1.044466}, six);
    expectNear(qx, {2.843967, -0.383326, -4.258180, 1.905995}, six);
    // Q is orthogonal, so each direction must undo the other; a direction that ran its rotations
    // in the wrong order would fail here.
    expectNear(rotate(false, false, f.Q, qtx), x, 1e-14);
    expectNear(rotate(false, true, f.Q, qx), x, 1e-14);
    // Rotations keep the length: sqrt(1 + 4 + 9 + 16) = 5.477226.
    EXPECT_NEAR(norm(qtx), 5.477226, six);
    EXPECT_NEAR(norm(qx), 5.477226, six);

    // The columns of [B; mu*I] go to the columns of [R; 0].
    expectNear(rotate(false, true, f.Q, {1, 0, 1, 0}), {f.g[0], 0, 0, 0}, 1e-15);
    // The second column is [delta[0]; gamma[1]; 0; mu] = [1; 2; 0; 1], and its image holds the
    // superdiagonal of R above the diagonal.
    expectNear(rotate(false, true, f.Q, {1, 2, 0, 1}), {f.d[0], f.g[1], 0, 0}, 1e-15);

    // [b; 0] for b = [1; 1]: R*v = head gives v = [3/11; 5/11], tail^2 = 44/121.
    const Vec z = rotate(false, true, f.Q, {1, 1, 0, 0});
    expectNear(z, {-0.707107, 1.066004, 0.577350, -0.174078}, six);
    Vec v(2);
    // With n = 2 the solve takes the head z[0], z[1] as its right-hand side; z[2] and z[3] are the
    // part that no v can reduce.
    substUpper(2, f.g.data(), f.d.data(), z.data(), v.data());
    // From the normal equations: [2 1; 1 6]*v = B'b = [1; 3], with determinant 11, gives (6 -
    // 3)/11 and (6 - 1)/11.
    expectNear(v, {3.0 / 11, 5.0 / 11}, 1e-15);
    // The residual b - B*v is [3; 1]/11 and the damping part v is [3; 5]/11, so the squares sum to
    // (9 + 1 + 9 + 25)/121.
    EXPECT_NEAR(z[2] * z[2] + z[3] * z[3], 44.0 / 121, 1e-15);
}

TEST(ProductKernels, LowerExamples)
{
    // n = 0: only the copy.
    EXPECT_TRUE(sameDoubles(rotate(true, true, {}, {-0.0}), {-0.0}));
    EXPECT_TRUE(sameDoubles(rotate(true, false, {}, {nan}), {nan}));

    // B = [1; 2] with mu = 2 gives the column [1; 2; 2] of length 3, so Q' sends it to -3 and the
    // first column of Q is that column divided by -3.
    const Vec Q1 = factor(true, {1}, {2}, 2).Q;
    expectNear(rotate(true, true, Q1, {1, 2, 2}), {-3, 0, 0}, 1e-15);
    expectNear(rotate(true, false, Q1, {1, 0, 0}), {-1.0 / 3, -2.0 / 3, -2.0 / 3}, 1e-15);
    expectNear(rotate(true, false, Q1, {-3, 0, 0}), {1, 2, 2}, 1e-15);

    const Factored f = factor(true, {1, 2}, {1, 1}, 1);
    // This is b = [1; 2; 3] followed by a zero for each damping row, so the product qtx also
    // serves the least-squares check at the end.
    const Vec x = {1, 2, 3, 0, 0};
    const Vec qtx = rotate(true, true, f.Q, x);
    const Vec qx = rotate(true, false, f.Q, x);
    expectNear(qtx, {-1.732051, 2.314550, 2.175722, 0.707107, -0.639602}, six);
    expectNear(qx, {-0.711070, -0.309911, 3.585036, -0.711070, 0.200579}, six);
    expectNear(rotate(true, false, f.Q, qtx), x, 1e-14);
    expectNear(rotate(true, true, f.Q, qx), x, 1e-14);
    EXPECT_NEAR(norm(qtx), 3.741657, six);
    EXPECT_NEAR(norm(qx), 3.741657, six);

    expectNear(rotate(true, true, f.Q, {1, 1, 0, 1, 0}), {f.g[0], 0, 0, 0, 0}, 1e-15);
    expectNear(rotate(true, true, f.Q, {0, 2, 1, 0, 1}), {f.d[0], f.g[1], 0, 0, 0}, 1e-15);

    // x = [b; 0; 0]: v = [2/7; 15/14] and the tail's squares sum to 79/14.
    Vec v(2);
    substUpper(2, f.g.data(), f.d.data(), qtx.data(), v.data());
    // Here B'B + I = [3 2; 2 6] and B'b = [3; 7], with determinant 14: (18 - 14)/14 = 2/7 and (21
    // - 6)/14 = 15/14.
    expectNear(v, {2.0 / 7, 15.0 / 14}, 1e-15);
    EXPECT_NEAR(qtx[2] * qtx[2] + qtx[3] * qtx[3] + qtx[4] * qtx[4], 79.0 / 14, 1e-14);
}

// Which entries a NaN in x reaches tells the order in which the rotations
// are applied.
struct Reach {
    const char* what;
    bool lower, transposed;
    int nanAt;                 // position of the NaN; -1 means the last
    std::vector<int> reached;  // the entries that become NaN; empty means all
};

TEST(ProductKernels, OrderOfApplication)
{
    const int n = 5;
    // A rotation mixes two entries, so a NaN in one spreads to both and travels on with the
    // rotations still to come. Met early it reaches everything; met by the last rotations it stays
    // local. Q applies the rotations of Q' in reverse, so the two directions have different reach
    // from the same position.
    const Reach cases[] = {
        {"upper Q'x, NaN at x[0]", false, true, 0, {}},
        {"upper Qx, NaN at x[0]", false, false, 0, {0, n}},
        {"upper Qx, NaN at x[2n-1]", false, false, -1, {}},
        {"upper Q'x, NaN at x[2n-1]", false, true, -1, {n - 1, 2 * n - 2, 2 * n - 1}},
        {"lower Q'x, NaN at x[0]", true, true, 0, {}},
        {"lower Qx, NaN at x[0]", true, false, 0, {0, 1, n + 1}},
        {"lower Q'x, NaN at x[n]", true, true, n, {n - 1, n}},
        {"lower Qx, NaN at x[n]", true, false, n, {}},
    };
    std::mt19937_64 random(3);
    // Positive values clear of zero keep the special cases of a zero gamma, delta or mu out of
    // this test.
    std::uniform_real_distribution<double> value(0.5, 2);
    for (const Reach& k : cases) {
        SCOPED_TRACE(k.what);
        Vec gamma(n), delta(k.lower ? n : n - 1);
        for (double& v : gamma)
            v = value(random);
        for (double& v : delta)
            v = value(random);
        const Vec Q = factor(k.lower, gamma, delta, value(random)).Q;
        Vec x(k.lower ? 2 * n + 1 : 2 * n);
        for (double& v : x)
            v = value(random);
        // For the upper family -1 becomes index 2n - 1 = 9.
        x[k.nanAt < 0 ? x.size() - 1 : std::size_t(k.nanAt)] = nan;
        const Vec y = rotate(k.lower, k.transposed, Q, x);
        for (std::size_t j = 0; j < y.size(); ++j) {
            const bool expected = k.reached.empty() ||
                                  std::find(k.reached.begin(), k.reached.end(), int(j)) != k.reached.end();
            // Checked both ways: a NaN that spreads too far fails just as one that stops short.
            EXPECT_EQ(std::isnan(y[j]), expected) << "entry " << j;
        }
    }
}

struct SubstCase {
    const char* what;
    bool lower;
    Vec gamma, delta, b, y;
};

// Lower rows run forward: y = 2/2 = 1, (5 - 1*1)/4 = 1, (12 - 2*1)/5 = 2. Upper rows run backward
// from the last entry. A zero pivot is divided by as it is: (5 - 1)/0 gives inf and then (12 -
// 2*inf)/5 gives -inf, while 0/0 gives nan.
const SubstCase substCases[] = {
    {"lower n = 3", true, {2, 4, 5}, {1, 2}, {2, 5, 12}, {1, 1, 2}},
    {"upper n = 3", false, {2, 4, 5}, {1, 2}, {3, 14, 10}, {0.25, 2.5, 2}},
    {"lower n = 4", true, {1, 2, 4, 8}, {3, 5, 7}, {1, 7, 22, 53}, {1, 2, 3, 4}},
    {"upper n = 4", false, {1, 2, 4, 8}, {3, 5, 7}, {7, 19, 40, 32}, {1, 2, 3, 4}},
    {"lower n = 1", true, {4}, {}, {2}, {0.5}},
    {"upper n = 1", false, {4}, {}, {2}, {0.5}},
    {"lower zero pivot", true, {2, 0, 5}, {1, 2}, {2, 5, 12}, {1, inf, -inf}},
    {"lower zero pivot, zero numerator", true, {2, 0, 5}, {1, 2}, {2, 1, 12}, {1, nan, nan}},
    {"upper zero pivot", false, {2, 0, 5}, {1, 2}, {3, 14, 10}, {-inf, inf, 2}},
    {"upper -0 pivot", false, {-0.0}, {}, {4}, {-inf}},
};

TEST(SubstKernels, WorkedExamples)
{
    for (const SubstCase& k : substCases) {
        SCOPED_TRACE(k.what);
        // For n = 1 delta is empty and the kernel gets a null pointer for it, so these rows also
        // hold the kernels to not reading delta there.
        Vec y(k.gamma.size(), unwritten);
        (k.lower ? substLower : substUpper)(std::ptrdiff_t(k.gamma.size()), k.gamma.data(),
                                            k.delta.empty() ? nullptr : k.delta.data(), k.b.data(), y.data());
        EXPECT_TRUE(sameDoubles(y, k.y));
    }
}

}  // namespace
