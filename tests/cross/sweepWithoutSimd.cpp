// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep on a processor without x86's SIMD (built for arm64 and run
// under qemu by .ci/cross): every y bit for bit the three single-mu
// kernels', every output bit for bit the reference's, on three threads,
// with zeros, NaN and an infinity among the inputs and mu = 0.
#include "batch.h"
#include "factor.h"
#include "products.h"
#include "solveMany.h"
#include "solveManyReference.h"
#include "subst.h"
#include "sweepDriver.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace bandqr;
using namespace bandqr::detail;
using Vec = std::vector<double>;
static bool same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, 8) == 0;
}
int main()
{
    const SweepPath* p[4];
    int count = availablePaths(p, 4);
    std::printf("paths: %d (%s), chosen %s\n", count, p[count - 1]->name, sweepPath().name);
    std::mt19937_64 r(5);
    std::uniform_real_distribution<double> u(-1, 1);
    long bad = 0, checked = 0;
    for (int lower = 0; lower < 2; ++lower)
        for (long n : {1L, 7L, 300L}) {
            Vec gamma(n), delta(n), b(n + 1), mu(37);
            for (auto& x : gamma) {
                x = u(r) * std::pow(10.0, 3 * u(r));
            }
            for (auto& x : delta) {
                x = u(r);
            }
            for (auto& x : b) {
                x = u(r);
            }
            gamma[0] = 0.0;
            if (n > 2) {
                gamma[2] = NAN;
                delta[1] = INFINITY;
            }
            for (int j = 0; j < 37; ++j)
                mu[j] = j == 3 ? 0.0 : std::pow(10.0, -6 + 7.0 * j / 37);
            std::vector<std::ptrdiff_t> which(37);
            for (int j = 0; j < 37; ++j)
                which[j] = j;
            Vec rho(37), eta(37), tr(37), de(37), rt(37), Y(n * 37), R(5 * 37), YR(n * 37);
            SweepOutputs o{rho.data(), eta.data(), tr.data(), de.data(), rt.data(), Y.data()};
            SweepOutputs oR{R.data(),       R.data() + 37,  R.data() + 74,
                            R.data() + 111, R.data() + 148, YR.data()};
            int t = solveManyThreads(n, 37, 3);
            Vec work(solveManyWorkSize(n, 37, t));
            (lower ? solveManyLower : solveManyUpper)(n, gamma.data(), delta.data(), b.data(), 37, mu.data(),
                                                      37, which.data(), o, t, work.data());
            solveManyReference(lower, n, gamma.data(), delta.data(), b.data(), 37, mu.data(), 37,
                               which.data(), oR);
            for (int j = 0; j < 37; ++j) {
                Vec Q(4 * n), g(n), d(n), x(2 * n + 1, 0.0), z(2 * n + 1), y(n);
                std::copy(b.begin(), b.begin() + n + lower, x.begin());
                if (lower) {
                    factorLower(n, gamma.data(), delta.data(), mu[j], Q.data(), g.data(), d.data());
                    rotateLowerT(n, Q.data(), x.data(), z.data());
                } else {
                    factorUpper(n, gamma.data(), delta.data(), mu[j], Q.data(), g.data(), d.data());
                    rotateUpperT(n, Q.data(), x.data(), z.data());
                }
                substUpper(n, g.data(), d.data(), z.data(), y.data());
                for (long i = 0; i < n; ++i) {
                    ++checked;
                    bad += !same(y[i], Y[j * n + i]) || !same(YR[j * n + i], Y[j * n + i]);
                }
                const double* mine[5] = {rho.data(), eta.data(), tr.data(), de.data(), rt.data()};
                for (int q = 0; q < 5; ++q) {
                    ++checked;
                    bad += !same(mine[q][j], R[q * 37 + j]);
                }
            }
        }
    std::printf("%ld of %ld values differ\n", bad, checked);
    return bad != 0;
}
