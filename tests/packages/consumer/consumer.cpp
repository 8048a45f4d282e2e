// SPDX-License-Identifier: BSD-3-Clause
//
// The worked examples through the installed library: the damped
// least-squares chain for an upper and a lower bidiagonal B, the factors
// compared bit for bit, the solutions with the exact ones.
#include <bandqr/bandqr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

void expect(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    (ok ? passed : failed) += 1;
}

bool near(const std::vector<double>& y, const std::vector<double>& exact)
{
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (std::fabs(y[i] - exact[i]) > 4e-16 * std::fabs(exact[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main()
{
    // min ||B*y - b||^2 + y'*y, B = [1 1; 0 2], b = [1; 1]: y = [3/11; 5/11].
    {
        const std::ptrdiff_t n = 2;
        const double gamma[] = {1, 2};
        const double delta[] = {1};
        const double b[] = {1, 1};
        std::vector<double> Q(2 * (2 * n - 1)), g(n), d(n - 1), z(2 * n), y(n);
        bandqr::factorUpper(n, gamma, delta, 1.0, Q.data(), g.data(), d.data());
        std::copy(b, b + n, z.begin());
        bandqr::rotateUpperT(n, Q.data(), z.data(), z.data());
        bandqr::substUpper(n, g.data(), d.data(), z.data(), y.data());
        const std::vector<double> table = {-0.7071067811865475, 0.8164965809277261,  0.8528028654224417,
                                           0.7071067811865475,  -0.5773502691896258, -0.5222329678670935};
        expect(Q == table, "factorUpper's table, bit for bit");
        expect(g == std::vector<double>{-1.414213562373095, 2.3452078799117144} &&
                   d == std::vector<double>{-0.7071067811865475},
               "factorUpper's R, bit for bit");
        expect(near(y, {3.0 / 11, 5.0 / 11}), "upper chain: y = [3/11; 5/11]");
    }
    // B = [1 0; 1 2; 0 1] (lower 3-by-2), b = [1; 2; 3]: y = [2/7; 15/14].
    {
        const std::ptrdiff_t n = 2;
        const double gamma[] = {1, 2};
        const double delta[] = {1, 1};
        const double b[] = {1, 2, 3};
        std::vector<double> Q(2 * (2 * n)), g(n), d(n - 1), z(2 * n + 1), y(n), back(2 * n + 1);
        bandqr::factorLower(n, gamma, delta, 1.0, Q.data(), g.data(), d.data());
        std::copy(b, b + n + 1, z.begin());
        bandqr::rotateLowerT(n, Q.data(), z.data(), z.data());
        bandqr::substUpper(n, g.data(), d.data(), z.data(), y.data());
        expect(g == std::vector<double>{-1.7320508075688776, 2.1602468994692865} &&
                   d == std::vector<double>{-1.1547005383792517},
               "factorLower's R, bit for bit");
        expect(near(y, {2.0 / 7, 15.0 / 14}), "lower chain: y = [2/7; 15/14]");
        bandqr::rotateLower(n, Q.data(), z.data(), back.data());
        expect(std::fabs(back[2] - 3) < 1e-15 && std::fabs(back[4]) < 1e-15,
               "rotateLower undoes rotateLowerT");
    }
    // Forward substitution, exact: [2 0 0; 1 4 0; 0 2 5] y = [2; 5; 12].
    {
        const double gamma[] = {2, 4, 5};
        const double delta[] = {1, 2};
        const double b[] = {2, 5, 12};
        std::vector<double> y(3);
        bandqr::substLower(3, gamma, delta, b, y.data());
        expect(y == std::vector<double>{1, 1, 2}, "substLower");
        std::vector<double> Q = {-0.6000000000000001, 0.8}, x = {1, 0}, out(2);
        bandqr::rotateUpper(1, Q.data(), x.data(), out.data());
        expect(out == std::vector<double>{-0.6000000000000001, -0.8}, "rotateUpper, n = 1");
    }
    // The sweep for the same lower B on two threads: its y for mu = 1 is the
    // chain's bit for bit, and the norms are those of that y.
    {
        const std::ptrdiff_t n = 2, k = 40;
        const double gamma[] = {1, 2};
        const double delta[] = {1, 1};
        const double b[] = {1, 2, 3};
        std::vector<double> mu(k, 0.5), rho(k), eta(k), trace(k), dEta2(k), Y(n);
        mu[7] = 1.0;
        const std::ptrdiff_t which[] = {7};
        const int threads = bandqr::solveManyThreads(n, k, 2);
        std::vector<double> work(bandqr::solveManyWorkSize(n, k, threads));
        const bandqr::SweepOutputs out{rho.data(), eta.data(), trace.data(), dEta2.data(), nullptr, Y.data()};
        const int status = bandqr::solveManyLower(n, gamma, delta, b, k, mu.data(), 1, which, out, threads,
                                                  work.data());
        std::vector<double> Q(4 * n), g(n), d(n - 1), z(2 * n + 1, 0.0), y(n);
        bandqr::factorLower(n, gamma, delta, 1.0, Q.data(), g.data(), d.data());
        std::copy(b, b + n + 1, z.begin());
        bandqr::rotateLowerT(n, Q.data(), z.data(), z.data());
        bandqr::substUpper(n, g.data(), d.data(), z.data(), y.data());
        expect(status == 0 && threads == 2 && Y == y, "solveManyLower's y is the chain's, bit for bit");
        expect(std::fabs(eta[7] - std::hypot(y[0], y[1])) <= 4e-16 * eta[7], "solveManyLower's eta");
    }
    // The choice of mu: B = [1], b = [1] has rho(mu) = mu^2/(1 + mu^2), so
    // the discrepancy principle for the target 1/2 gives mu = 1.
    {
        const double gamma[] = {1};
        const double b[] = {1};
        bandqr::ChoiceSettings settings;
        settings.rule = bandqr::ChoiceRule::discrepancy;
        settings.target = 0.5;
        std::vector<double> work(bandqr::chooseWorkSize(false, 1, settings.points, 0, settings.rule));
        const bandqr::ChoiceGrid none{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        bandqr::ChoiceResult result;
        const int status = bandqr::chooseMu(false, 1, gamma, nullptr, b, settings, none, result, work.data());
        expect(status == 0 && std::fabs(result.chosen.mu - 1.0) <= 1e-14,
               "chooseMu, the discrepancy principle");
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
