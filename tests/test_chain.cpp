// SPDX-License-Identifier: BSD-3-Clause
//
// The damped least-squares chain against an independent reference, and the
// factorization's identities on random and widely scaled inputs:
//   Q'*[B; mu*I] = [R; 0] with a backward error of a few units of roundoff,
//   Q*(Q'*x) = x.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../reference/dampedls.h"
#include "factor.h"
#include "products.h"
#include "testing.h"

using namespace bandqr;

namespace {

using Vec = std::vector<double>;

// The chain as a MATLAB user runs it, module by module through the host:
//   [Q, g, d] = factor(gamma, delta, mu); z = rotateT(Q, [b; 0]);
//   y = upperBandSubst(g, d, z(1:n)).
struct ChainResult {
    Vec y;
    double minimum = 0;  // sum(z(n+1:end).^2)
};

ChainResult chain(bool lower, const Vec& gamma, const Vec& delta, double mu, const Vec& b)
{
    const std::size_t n = gamma.size();
    Inputs inputs;
    HostCall qr = hostCall(module(lower ? "lowerBandFactor" : "upperBandFactor"), 3,
                           {inputs.column(gamma), inputs.column(delta), inputs.column({mu})});
    EXPECT_FALSE(qr.failed) << qr.message;
    Vec stacked(b);
    stacked.resize(b.size() + n, 0.0);
    HostCall z = hostCall(module(lower ? "lowerBandRotateT" : "upperBandRotateT"), 1,
                          {qr.outputs[0], inputs.column(stacked)});
    EXPECT_FALSE(z.failed) << z.message;
    const Vec zv = hostValues(z.outputs[0]);
    HostCall y = hostCall(
        module("upperBandSubst"), 1,
        {qr.outputs[1], qr.outputs[2], inputs.column(Vec(zv.begin(), zv.begin() + long(n)))});
    EXPECT_FALSE(y.failed) << y.message;
    ChainResult result{hostValues(y.outputs[0]), 0};
    for (std::size_t i = n; i < zv.size(); ++i) {
        result.minimum += zv[i] * zv[i];
    }
    for (HostCall* c : {&qr, &z, &y}) {
        hostDestroyOutputs(*c);
    }
    return result;
}

TEST(Chain, AgreesWithDenseReferenceOnWellConditionedProblems)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> diagonal(2, 3), offDiagonal(-1, 1), rhs(-1, 1);
    for (bool lower : {false, true}) {
        for (std::size_t n : {1, 2, 3, 10, 60, 150}) {
            for (double mu : {0.0, 1e-3, 0.5, 4.0}) {
                SCOPED_TRACE(::testing::Message()
                             << (lower ? "lower" : "upper") << " n=" << n << " mu=" << mu);
                Vec gamma(n), delta(lower ? n : n - 1), b(lower ? n + 1 : n);
                for (double& v : gamma)
                    v = diagonal(random) * (random() % 2 ? 1 : -1);
                for (double& v : delta)
                    v = offDiagonal(random);
                for (double& v : b)
                    v = rhs(random);
                const ChainResult got = chain(lower, gamma, delta, mu, b);
                const DampedSolution ref = dampedLeastSquares(lower, gamma, delta, mu, b);
                long double diff = 0, size = 0, bb = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    diff += (got.y[i] - ref.y[i]) * (got.y[i] - ref.y[i]);
                    size += ref.y[i] * ref.y[i];
                }
                for (double v : b)
                    bb += v * v;
                EXPECT_LE(std::sqrt(diff / size), 1e-12);
                // The minimum, relative to ||b||^2 (it is 0 for a square B and mu = 0).
                EXPECT_LE(std::fabs(got.minimum - ref.minimum) / bb, 1e-12);
            }
        }
    }
}

// Random bidiagonals whose entries span 1e-150 ... 1e150.
Vec wideValues(std::mt19937_64& random, std::size_t count)
{
    std::uniform_real_distribution<double> mantissa(1, 10), exponent(-150, 150);
    Vec v(count);
    for (double& e : v) {
        e = mantissa(random) * std::pow(10.0, std::floor(exponent(random))) * (random() % 2 ? 1 : -1);
    }
    return v;
}

// Applies the computed rotations exactly (in long double) to the rows of
// [B; mu*I].  Each rotation's annihilated entry is the part of its second row
// that the kernels take to be zero: its value is that rotation's residual,
// added to the column's error and then dropped, which keeps every row short.
// Later rotations are orthogonal to within long-double rounding and only move
// such residuals among rows that must end as zero, so the column's error is
// the root of the sum of the squares of its residuals and of the differences
// between the final rows and [R; 0].  Returns the largest column error
// relative to the column's norm in [B; mu*I].  Where long double is double
// (MSVC, Apple arm64, valgrind) the measurement rounds as finely as what it
// measures; the bound holds there too (the memcheck preset runs it so).
double backwardError(bool lower, const Vec& gamma, const Vec& delta, double mu, const Factored& f)
{
    struct Entry {
        std::ptrdiff_t column;
        long double value;
    };
    using Row = std::vector<Entry>;
    const std::ptrdiff_t n = std::ptrdiff_t(gamma.size());
    const std::ptrdiff_t rowsOfB = lower ? n + 1 : n;
    const std::ptrdiff_t K = 2 * n - (lower ? 0 : 1);
    std::vector<Row> rows(std::size_t(rowsOfB + n));
    std::vector<long double> error(std::size_t(n), 0), columnNorm(std::size_t(n), 0);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        rows[std::size_t(i)].push_back({i, gamma[std::size_t(i)]});
        const std::ptrdiff_t offRow = lower ? i + 1 : i - 1;  // row of delta in column i
        const long double off = lower ? delta[std::size_t(i)] : (i > 0 ? delta[std::size_t(i - 1)] : 0.0);
        if (lower || i > 0) {
            Row& r = rows[std::size_t(offRow)];
            r.push_back({i, off});
        }
        rows[std::size_t(rowsOfB + i)].push_back({i, mu});
        columnNorm[std::size_t(i)] = std::sqrt((long double)gamma[std::size_t(i)] * gamma[std::size_t(i)] +
                                               off * off + (long double)mu * mu);
    }
    auto at = [](Row& r, std::ptrdiff_t column) -> long double& {
        for (Entry& e : r) {
            if (e.column == column)
                return e.value;
        }
        r.push_back({column, 0});
        return r.back().value;
    };
    for (std::ptrdiff_t k = 0; k < K; ++k) {
        // (first row, second row, annihilated column) of rotation k.
        std::ptrdiff_t first, second, column;
        if (lower) {
            column = k / 2;
            first = column;
            second = k % 2 ? column + 1 : rowsOfB + column;
        } else {
            column = (k + 1) / 2;
            first = k % 2 ? rowsOfB + column : column;
            second = k % 2 ? rowsOfB + column - 1 : rowsOfB + column;
        }
        const long double c = f.Q[std::size_t(k)], s = f.Q[std::size_t(K + k)];
        Row& u = rows[std::size_t(first)];
        Row& v = rows[std::size_t(second)];
        std::vector<std::ptrdiff_t> columns;
        for (const Entry& e : u)
            columns.push_back(e.column);
        for (const Entry& e : v)
            columns.push_back(e.column);
        for (std::ptrdiff_t j : columns) {
            at(u, j);
            at(v, j);
        }
        for (std::size_t a = 0; a < u.size(); ++a) {
            long double& x = u[a].value;
            long double& y = at(v, u[a].column);
            const long double x0 = x, y0 = y;
            x = c * x0 - s * y0;
            y = s * x0 + c * y0;
        }
        long double& residual = at(v, column);
        error[std::size_t(column)] += residual * residual;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.column == column; }),
                v.end());
    }
    for (std::ptrdiff_t i = 0; i < rowsOfB + n; ++i) {
        for (const Entry& e : rows[std::size_t(i)]) {
            long double expected = 0;
            if (i < n && e.column == i)
                expected = f.g[std::size_t(i)];
            if (i < n && e.column == i + 1)
                expected = f.d[std::size_t(i)];
            const long double diff = e.value - expected;
            error[std::size_t(e.column)] += diff * diff;
        }
    }
    long double worst = 0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        worst = std::max(worst, std::sqrt(error[std::size_t(j)]) / columnNorm[std::size_t(j)]);
    }
    return double(worst);
}

TEST(Factorization, BackwardErrorOnWidelyScaledInputs)
{
    std::mt19937_64 random(5);
    for (bool lower : {false, true}) {
        for (std::size_t n : {1, 2, 17, 1000, 100000}) {
            for (double mu : {0.0, 1e-100, 1.0, 3e120}) {
                SCOPED_TRACE(::testing::Message()
                             << (lower ? "lower" : "upper") << " n=" << n << " mu=" << mu);
                const Vec gamma = wideValues(random, n);
                const Vec delta = wideValues(random, lower ? n : n - 1);
                const Factored f = factor(lower, gamma, delta, mu);
                EXPECT_LE(backwardError(lower, gamma, delta, mu, f), 4 * DBL_EPSILON);
                for (std::size_t k = 0; k < f.Q.size() / 2; ++k) {
                    const double c = f.Q[k], s = f.Q[f.Q.size() / 2 + k];
                    ASSERT_LE(std::fabs(c * c + s * s - 1), 2 * DBL_EPSILON);
                }
            }
        }
    }
}

TEST(Factorization, ProductsUndoEachOther)
{
    std::mt19937_64 random(9);
    std::normal_distribution<double> normal;
    for (bool lower : {false, true}) {
        for (std::size_t n : {1, 5, 1000, 100000}) {
            SCOPED_TRACE(::testing::Message() << (lower ? "lower" : "upper") << " n=" << n);
            const Vec gamma = wideValues(random, n);
            const Vec delta = wideValues(random, lower ? n : n - 1);
            const Factored f = factor(lower, gamma, delta, 1.0);
            Vec x(lower ? 2 * n + 1 : 2 * n), once(x.size()), twice(x.size()), back(x.size());
            for (double& v : x)
                v = normal(random);
            const auto ptrdiff = std::ptrdiff_t(n);
            (lower ? rotateLowerT : rotateUpperT)(ptrdiff, f.Q.data(), x.data(), once.data());
            (lower ? rotateLower : rotateUpper)(ptrdiff, f.Q.data(), once.data(), twice.data());
            (lower ? rotateLower : rotateUpper)(ptrdiff, f.Q.data(), x.data(), once.data());
            (lower ? rotateLowerT : rotateUpperT)(ptrdiff, f.Q.data(), once.data(), back.data());
            long double e1 = 0, e2 = 0, size = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                e1 += (twice[i] - x[i]) * (twice[i] - x[i]);
                e2 += (back[i] - x[i]) * (back[i] - x[i]);
                size += x[i] * x[i];
            }
            EXPECT_LE(std::sqrt(e1 / size), 8 * DBL_EPSILON);
            EXPECT_LE(std::sqrt(e2 / size), 8 * DBL_EPSILON);
        }
    }
}

}  // namespace
