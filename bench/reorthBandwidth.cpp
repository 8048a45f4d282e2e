// SPDX-License-Identifier: BSD-3-Clause
//
// Full reorthogonalisation's pass (projectOut over every column of a basis:
// h = Q'*w, w <- w - Q*h, so Q is read twice) at n = 65536 and 10^6 rows,
// on the automatic count of threads and on one, on the chosen SIMD path
// (and, at one size, the others and the plain loops), against the stream
// triad's bandwidth measured in the same run.  Bandwidth here is the bytes
// of Q read by a pass, 16*n*k, over its time; w's own traffic (some n*24
// bytes) is left out.  Medians of paired runs: each repetition runs the
// triad on every usable core, the pass on the automatic threads, the pass
// on one thread and the triad on one, and the ratios are those of each pair,
// so that a change of load on this machine (shared with others) meets a
// pass and its bound alike.
//
//   bandqr_reorth_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform.h"  // usableCores
#include "reorthPaths.h"
#include "reorthReference.h"
#include "streamTriad.h"

namespace {

using Vec = std::vector<double>;
using bandqr::detail::ReorthPath;

double median(Vec v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

template <class F> double secondsOf(const F& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Basis {
    std::size_t n, k;
    Vec Q, w0, w, h;
    std::size_t first = 0, last = 0;
    Basis(std::size_t rows, std::size_t columns)
        : n(rows), k(columns), Q(rows * columns), w0(rows), w(rows), h(columns)
    {
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (double& q : Q) {
            q = uniform(random);
        }
        for (double& x : w0) {
            x = uniform(random);
        }
        last = k;
    }
    // One pass on w from w0 (the copy is not timed).
    double pass(const ReorthPath& path, int threads)
    {
        w = w0;
        const double seconds = secondsOf([&] {
            bandqr::detail::projectOutOn(path, threads, w.data(), n, Q.data(), n, &first, &last, 1, h.data());
        });
        benchmark::DoNotOptimize(w.data());
        return seconds;
    }
    double plainPass()
    {
        w = w0;
        const double seconds = secondsOf(
            [&] { bandqr::reference::projectOut(w.data(), n, Q.data(), n, &first, &last, 1, h.data()); });
        benchmark::DoNotOptimize(w.data());
        return seconds;
    }
    double bytes() const { return 16.0 * double(n) * double(k); }
};

// The pass on the automatic threads and on one, each paired with a triad
// run, on every usable core and on one thread, so that the ratio of each
// pair sees the machine's load alike.
void measure(std::size_t n, std::size_t k, int repetitions, StreamTriad& triad, bool everyPath)
{
    Basis basis(n, k);
    const ReorthPath& path = bandqr::detail::reorthPath();
    const int automatic = bandqr::detail::reorthThreads(n, k);
    const int cores = bandqr::detail::usableCores();
    basis.pass(path, 0);
    basis.pass(path, 1);
    Vec many, one, triadMany, triadOne, ratioMany, ratioOne, speedup;
    for (int r = 0; r < repetitions; ++r) {
        triadMany.push_back(triad.run(cores));
        many.push_back(basis.pass(path, 0));
        one.push_back(basis.pass(path, 1));
        triadOne.push_back(triad.run(1));
        ratioMany.push_back(basis.bytes() / many.back() / triadMany.back());
        ratioOne.push_back(basis.bytes() / one.back() / triadOne.back());
        speedup.push_back(one.back() / many.back());
    }
    std::printf("n = %zu, k = %zu (Q %.2f GB), %s:\n", n, k, 8e-9 * double(n) * double(k), path.name);
    std::printf(
        "  %2d threads: %8.3f ms a pass, %6.1f GB/s, %5.1f%% of the triad on %d threads (%.1f GB/s)\n",
        automatic, 1e3 * median(many), 1e-9 * basis.bytes() / median(many), 100.0 * median(ratioMany), cores,
        1e-9 * median(triadMany));
    std::printf("   1 thread : %8.3f ms a pass, %6.1f GB/s, %5.1f%% of the triad on 1 thread (%.1f GB/s); "
                "%d threads %.2fx faster\n",
                1e3 * median(one), 1e-9 * basis.bytes() / median(one), 100.0 * median(ratioOne),
                1e-9 * median(triadOne), automatic, median(speedup));
    if (!everyPath) {
        return;
    }
    const ReorthPath* paths[8];
    const int count = bandqr::detail::availableReorthPaths(paths, 8);
    for (int p = 0; p < count; ++p) {
        Vec t;
        for (int r = 0; r < repetitions; ++r) {
            t.push_back(basis.pass(*paths[p], 1));
        }
        std::printf("   1 thread, %-6s: %6.1f GB/s\n", paths[p]->name, 1e-9 * basis.bytes() / median(t));
    }
    Vec plain;
    for (int r = 0; r < std::min(repetitions, 3); ++r) {
        plain.push_back(basis.plainPass());
    }
    std::printf("   1 thread, plain loops: %6.1f GB/s (%.1fx the time of %s on one thread)\n",
                1e-9 * basis.bytes() / median(plain), median(plain) / median(one), path.name);
}

// The time of a pass on 2, 4, 8 and every usable core against one thread,
// for passes around the size where threads start to pay (workPerThread in
// reorthogonalise.cpp).
void threadScaling(int repetitions)
{
    const ReorthPath& path = bandqr::detail::reorthPath();
    const std::size_t sizes[][2] = {{4096, 64},  {16384, 64},  {65536, 16},
                                    {65536, 64}, {65536, 100}, {262144, 64}};
    std::printf("one thread's time over that of t threads (%s), by rows x columns:\n", path.name);
    for (const auto& size : sizes) {
        Basis basis(size[0], size[1]);
        std::printf("  %7zu x %3zu (%5.1f MB, automatic %2d):", size[0], size[1],
                    8e-6 * double(size[0]) * double(size[1]),
                    bandqr::detail::reorthThreads(size[0], size[1]));
        for (int threads : {2, 4, 8, bandqr::detail::usableCores()}) {
            Vec ratio;
            basis.pass(path, threads);
            for (int r = 0; r < 3 * repetitions; ++r) {
                const double one = basis.pass(path, 1);
                ratio.push_back(one / basis.pass(path, threads));
            }
            std::printf("  %2d: %.2f", threads, median(ratio));
        }
        std::printf("\n");
    }
}

// A short pass, as in a bidiagonalisation of a small problem: the chosen
// path against the plain loops, many passes a timing.
void shortPass(std::size_t n, std::size_t k, int repetitions)
{
    Basis basis(n, k);
    const ReorthPath& path = bandqr::detail::reorthPath();
    const int calls = 200;
    Vec ratio, micro;
    for (int r = 0; r < repetitions; ++r) {
        double fast = 0, plain = 0;
        for (int c = 0; c < calls; ++c) {
            fast += basis.pass(path, 0);
            plain += basis.plainPass();
        }
        ratio.push_back(plain / fast);
        micro.push_back(1e6 * fast / calls);
    }
    std::printf("n = %zu, k = %zu: %.2f us a pass (%s), %.1fx faster than the plain loops\n", n, k,
                median(micro), path.name, median(ratio));
}

}  // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::printf("stream triad (best of 5): %.1f GB/s on %d threads, %.1f GB/s on 1; each pass paired with "
                "a triad run, medians of %d pairs\n",
                1e-9 * streamTriad(bandqr::detail::usableCores(), 5), bandqr::detail::usableCores(),
                1e-9 * streamTriad(1, 5), repetitions);
    shortPass(200, 150, repetitions);
    shortPass(2000, 150, repetitions);
    threadScaling(repetitions);
    StreamTriad triad;
    triad.run(bandqr::detail::usableCores());
    measure(65536, 100, repetitions, triad, false);
    measure(65536, 400, repetitions, triad, true);
    measure(1000000, 100, repetitions, triad, false);
    measure(1000000, 200, repetitions, triad, false);
    return 0;
}
