// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep timed from C++, the baseline of bench_sweep.py:
//
//   bandqr_sweep_timing n k repetitions threads all|none [fresh|kept]
//
// A lower bidiagonal (n+1)-by-n B (gamma uniform in [0.5, 1.5], delta in
// [0, 1], b in [-1, 1]) and k values of mu logarithmically spaced from 1e-4
// to 10, as the Python benchmark makes them.  Each call does what a caller
// of the kernel does: it creates its outputs (Y of n-by-k doubles for "all",
// none for "none", and the k values of each quantity), runs the sweep and
// then the GCV function and the curvature; the work buffer is kept from
// call to call, as the MEX gateway and the Python binding keep theirs.
// With "kept" the outputs too are made once and written again by every
// call: the least a call can cost.  One untimed call first, then one line
// per call: its seconds.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bandqr/bandqr.h"
#include "sweepCurves.h"

using namespace bandqr;

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s n k repetitions threads all|none [fresh|kept]\n", argv[0]);
        return 2;
    }
    const std::ptrdiff_t n = std::atol(argv[1]);
    const std::ptrdiff_t k = std::atol(argv[2]);
    const int repetitions = std::atoi(argv[3]);
    const int requested = std::atoi(argv[4]);
    const bool all = std::strcmp(argv[5], "all") == 0;
    const bool kept = argc == 7 && std::strcmp(argv[6], "kept") == 0;
    if (n < 1 || k < 1 || repetitions < 1 || requested < 0) {
        std::fprintf(stderr, "n, k and repetitions must be >= 1, threads >= 0\n");
        return 2;
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> gamma(static_cast<std::size_t>(n)), delta(gamma.size()), b(gamma.size() + 1),
        mu(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i < gamma.size(); ++i) {
        gamma[i] = 0.5 + unit(random);
        delta[i] = unit(random);
    }
    for (double& v : b) {
        v = 2.0 * unit(random) - 1.0;
    }
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        mu[static_cast<std::size_t>(j)] = std::pow(10.0, -4.0 + 5.0 * static_cast<double>(j) /
                                                                    static_cast<double>(k > 1 ? k - 1 : 1));
    }
    const std::ptrdiff_t solutions = all ? k : 0;
    std::vector<std::ptrdiff_t> which(static_cast<std::size_t>(solutions));
    for (std::ptrdiff_t j = 0; j < solutions; ++j) {
        which[static_cast<std::size_t>(j)] = j;
    }
    const int threads = solveManyThreads(n, k, requested);
    std::unique_ptr<double[]> work(new double[solveManyWorkSize(n, k, threads)]);

    std::unique_ptr<double[]> Y, values;
    for (int r = 0; r <= repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (!kept || r == 0) {
            Y.reset();  // the last call's outputs freed first, as a loop of calls would
            values.reset();
            Y.reset(new double[static_cast<std::size_t>(n * solutions)]);  // not zeroed
            values.reset(new double[static_cast<std::size_t>(7 * k)]);
        }
        double* v = values.get();
        const SweepOutputs out{v, v + k, v + 2 * k, v + 3 * k, v + 4 * k, Y.get()};
        if (solveManyLower(n, gamma.data(), delta.data(), b.data(), k, mu.data(), solutions, which.data(),
                           out, threads, work.get()) != 0) {
            std::fprintf(stderr, "the sweep's threads could not start\n");
            return 1;
        }
        sweepGcv(k, out.rho, out.residualTrace, v + 5 * k);
        sweepCurvature(k, mu.data(), out.rho, out.eta, out.dEta2, v + 6 * k);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r > 0) {
            std::printf("%.9g\n", seconds);
        }
    }
    return 0;
}
