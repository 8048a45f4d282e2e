// SPDX-License-Identifier: BSD-3-Clause
//
// Time per column of the eight kernels, on random data and on a bidiagonal
// from a Golub-Kahan run, and the latency bound of the factor sweeps; time
// per column and mu of the many-mu sweep on every SIMD path and thread
// count, against the three kernels in sequence and the sweep's throughput
// bound; AVX-512 against AVX2; and the sweep at n = 10^6 on the threads the
// gateways choose, against the stream bandwidth measured in the same run.
//
// Each factor sweep is one chain of dependent operations: every column's
// rotations need the previous column's.  The probe runs that chain alone, in
// registers, with no loads, stores or branches; the ratio of a factor
// kernel's time per column to the probe's is how far the kernel is from the
// machine's limit.  Run with --benchmark_repetitions=N to get medians.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

#include <benchmark/benchmark.h>

#include "batch.h"
#include "factor.h"
#include "golubKahan.h"
#include "latencyChain.h"
#include "platform.h"
#include "products.h"
#include "solveMany.h"
#include "streamTriad.h"
#include "subst.h"
#include "sweepDriver.h"
#include "throughputBound.h"

using namespace bandqr;
using namespace bandqr::detail;

namespace {

using Vec = std::vector<double>;

const std::ptrdiff_t randomSizes[] = {10, 1000, 100000, 10000000};
const std::ptrdiff_t golubKahanSizes[] = {10, 1000, 100000};
const std::ptrdiff_t largest = 10000000;  // the size of the ratio lines

// The inputs of one size: gamma and delta of length n (the upper kernels
// read n-1 of delta), a damping mu, and for the products the tables that
// the factor kernels make of them and a vector x of length 2n+1.
struct Problem {
    Vec gamma, delta;
    double mu = 0.0;
    Vec upperQ, lowerQ, x;
};

const Problem& problem(bool fromGolubKahan, std::ptrdiff_t n)
{
    static std::map<std::pair<bool, std::ptrdiff_t>, Problem> made;
    auto it = made.find({fromGolubKahan, n});
    if (it != made.end()) {
        return it->second;
    }
    Problem p;
    std::mt19937_64 random(std::uint64_t(n) * 2 + (fromGolubKahan ? 1 : 0));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    if (fromGolubKahan) {
        // One long run; every size takes its leading part.
        static Vec gamma, delta;
        if (gamma.empty()) {
            golubKahan(100000, 1000, gamma, delta);
        }
        p.gamma.assign(gamma.begin(), gamma.begin() + n);
        p.delta.assign(delta.begin(), delta.begin() + n);
        p.mu = 1e-2;  // a damping within the spread of B's singular values
    } else {
        p.gamma.resize(std::size_t(n));
        p.delta.resize(std::size_t(n));
        for (std::size_t i = 0; i < p.gamma.size(); ++i) {
            p.gamma[i] = uniform(random);
            p.delta[i] = uniform(random);
        }
        p.mu = 0.5;
    }
    Vec g(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n));
    p.upperQ.resize(std::size_t(2 * (2 * n - 1)));
    p.lowerQ.resize(std::size_t(2 * (2 * n)));
    factorUpper(n, p.gamma.data(), p.delta.data(), p.mu, p.upperQ.data(), g.data(), d.data());
    factorLower(n, p.gamma.data(), p.delta.data(), p.mu, p.lowerQ.data(), g.data(), d.data());
    p.x.resize(std::size_t(2 * n + 1));
    for (double& v : p.x) {
        v = uniform(random);
    }
    return made.emplace(std::make_pair(fromGolubKahan, n), std::move(p)).first->second;
}

void perColumn(benchmark::State& state, std::ptrdiff_t n)
{
    state.counters["per_column"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void benchFactor(benchmark::State& state, bool lower, bool fromGolubKahan, std::ptrdiff_t n)
{
    const Problem& p = problem(fromGolubKahan, n);
    Vec Q(std::size_t(2 * (2 * n)), 1.0), g(std::size_t(n), 1.0), d(std::size_t(n), 1.0);
    const auto kernel = lower ? factorLower : factorUpper;
    for (auto _ : state) {
        kernel(n, p.gamma.data(), p.delta.data(), p.mu, Q.data(), g.data(), d.data());
        benchmark::ClobberMemory();
    }
    perColumn(state, n);
}

void benchProduct(benchmark::State& state, bool lower, bool transposed, bool fromGolubKahan, std::ptrdiff_t n)
{
    const Problem& p = problem(fromGolubKahan, n);
    Vec y(std::size_t(2 * n + 1), 1.0);
    const auto kernel = lower ? (transposed ? rotateLowerT : rotateLower)
                              : (transposed ? rotateUpperT : rotateUpper);
    const double* Q = lower ? p.lowerQ.data() : p.upperQ.data();
    for (auto _ : state) {
        kernel(n, Q, p.x.data(), y.data());
        benchmark::ClobberMemory();
    }
    perColumn(state, n);
}

void benchSubst(benchmark::State& state, bool lower, bool fromGolubKahan, std::ptrdiff_t n)
{
    const Problem& p = problem(fromGolubKahan, n);
    Vec y(std::size_t(n), 1.0);
    const auto kernel = lower ? substLower : substUpper;
    for (auto _ : state) {
        kernel(n, p.gamma.data(), p.delta.data(), p.x.data(), y.data());
        benchmark::ClobberMemory();
    }
    perColumn(state, n);
}

// The probe's constants: |delta| < |mu| and |gamma| > sqrt(2)*|mu|.
const double probeDelta = 0.75;
const double probeMu = 1.0;
const double probeGamma = 1.7;

void benchLatencyBound(benchmark::State& state, std::ptrdiff_t n)
{
    for (auto _ : state) {
        double result = latencyChain(n, probeDelta, probeMu, probeGamma);
        benchmark::DoNotOptimize(result);
    }
    perColumn(state, n);
}

// The many-mu sweep.  A lower B (as Golub-Kahan makes it) of random data,
// mu log-spaced over four decades, every solution asked for and every
// quantity computed.
const std::ptrdiff_t sweepSizes[] = {1000, 100000, 1000000};
const std::ptrdiff_t sweepMu = 64;
const std::ptrdiff_t threadSize = 100000;
const std::ptrdiff_t threadMu = 256;
const int threadCounts[] = {1, 2, 4, 8};

struct SweepRun {
    const Problem* p;
    std::ptrdiff_t n, k;
    Vec mu, rho, eta, trace, dEta2, residualTrace, Y, work;
    std::vector<std::ptrdiff_t> which;
    int threads;

    // withY false: no solution asked for.  gatewayBudget: the threads as
    // the gateways choose them for a call of these outputs (the budget of
    // solveManyBudget for them and the free memory), else solveManyThreads.
    SweepRun(std::ptrdiff_t size, std::ptrdiff_t count, int t, bool withY = true, bool gatewayBudget = false)
        : p(&problem(false, size)), n(size), k(count), mu(std::size_t(count)), rho(mu), eta(mu), trace(mu),
          dEta2(mu), residualTrace(mu), Y(withY ? std::size_t(size * count) : 1),
          which(withY ? std::size_t(count) : 0), threads(solveManyThreads(size, count, t))
    {
        for (std::ptrdiff_t j = 0; j < k; ++j) {
            mu[std::size_t(j)] = std::pow(10.0, -3.0 + 4.0 * double(j) / double(k));
        }
        for (std::size_t c = 0; c < which.size(); ++c) {
            which[c] = std::ptrdiff_t(c);
        }
        if (gatewayBudget) {
            const double outputs = double(Y.size() + 5 * mu.size()) * sizeof(double);
            const std::size_t available = availableMemory();
            threads = solveManyThreadsWithin(n, k, t, available, solveManyBudget(outputs, available));
        }
        work.assign(solveManyWorkSize(n, k, threads), 0.0);
    }
    void run(const SweepPath& path)
    {
        const SweepOutputs out{rho.data(),   eta.data(),           trace.data(),
                               dEta2.data(), residualTrace.data(), Y.data()};
        sweepOnPath(path, true, n, p->gamma.data(), p->delta.data(), p->x.data(), k, mu.data(),
                    std::ptrdiff_t(which.size()), which.data(), out, threads, work.data());
        benchmark::ClobberMemory();
    }
};

// The three kernels in sequence for one mu, as the chain runs them.
struct ChainRun {
    const Problem* p;
    std::ptrdiff_t n;
    Vec Q, g, d, rhs, z, y;
    explicit ChainRun(std::ptrdiff_t size)
        : p(&problem(false, size)), n(size), Q(std::size_t(4 * size)), g(std::size_t(size)),
          d(std::size_t(size)), rhs(std::size_t(2 * size + 1), 0.0), z(rhs), y(g)
    {
        std::copy(p->x.begin(), p->x.begin() + n + 1, rhs.begin());
    }
    void run(double mu)
    {
        factorLower(n, p->gamma.data(), p->delta.data(), mu, Q.data(), g.data(), d.data());
        rotateLowerT(n, Q.data(), rhs.data(), z.data());
        substUpper(n, g.data(), d.data(), z.data(), y.data());
        benchmark::ClobberMemory();
    }
};

void perColumnAndMu(benchmark::State& state, std::ptrdiff_t n, std::ptrdiff_t k)
{
    state.counters["per_column_mu"] = benchmark::Counter(
        double(n) * double(k), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void benchSweep(benchmark::State& state, const SweepPath* path, std::ptrdiff_t n, std::ptrdiff_t k,
                int threads)
{
    SweepRun run(n, k, threads);
    for (auto _ : state) {
        run.run(*path);
    }
    perColumnAndMu(state, n, k);
}

void benchChain(benchmark::State& state, std::ptrdiff_t n)
{
    ChainRun run(n);
    for (auto _ : state) {
        run.run(0.1);
    }
    perColumn(state, n);
}

void benchThroughputBound(benchmark::State& state, const SweepPath* path, std::ptrdiff_t n)
{
    std::ptrdiff_t lanes = 1;
    for (auto _ : state) {
        state.SetIterationTime(throughputBound(path->name, n, &lanes));
    }
    perColumnAndMu(state, n, lanes);
}

std::vector<const SweepPath*> sweepPaths()
{
    const SweepPath* paths[8];
    const int count = availablePaths(paths, 8);
    return std::vector<const SweepPath*>(paths, paths + count);
}

// The console report, then the medians per column and the ratios.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const double perIteration = run.GetAdjustedRealTime();  // ns
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    median_[name] = perIteration;
                }
            } else {
                single_[name].push_back(perIteration);
            }
        }
    }

    // Median ns per call of a benchmark: the aggregate when there were
    // repetitions, else the one run.
    double median(const std::string& name) const
    {
        auto it = median_.find(name);
        if (it != median_.end()) {
            return it->second;
        }
        auto one = single_.find(name);
        if (one == single_.end() || one->second.empty()) {
            return NAN;
        }
        Vec v = one->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, double> median_;
    std::map<std::string, Vec> single_;
};

std::string name(const char* kernel, const char* data, std::ptrdiff_t n)
{
    return std::string(kernel) + "/" + data + "/" + std::to_string(n);
}

const char* const kernels[] = {"factorUpper", "factorLower",  "rotateUpper", "rotateUpperT",
                               "rotateLower", "rotateLowerT", "substUpper",  "substLower"};

void registerAll()
{
    for (int source = 0; source < 2; ++source) {
        const bool gk = source == 1;
        const char* data = gk ? "golubKahan" : "random";
        const std::vector<std::ptrdiff_t> sizes =
            gk ? std::vector<std::ptrdiff_t>(std::begin(golubKahanSizes), std::end(golubKahanSizes))
               : std::vector<std::ptrdiff_t>(std::begin(randomSizes), std::end(randomSizes));
        for (std::ptrdiff_t n : sizes) {
            for (int lower = 0; lower < 2; ++lower) {
                benchmark::RegisterBenchmark(name(kernels[lower], data, n).c_str(),
                                             [=](benchmark::State& s) { benchFactor(s, lower, gk, n); });
            }
            for (int k = 0; k < 4; ++k) {
                const bool lower = k >= 2, transposed = k % 2 == 1;
                benchmark::RegisterBenchmark(name(kernels[2 + k], data, n).c_str(), [=](benchmark::State& s) {
                    benchProduct(s, lower, transposed, gk, n);
                });
            }
            for (int lower = 0; lower < 2; ++lower) {
                benchmark::RegisterBenchmark(name(kernels[6 + lower], data, n).c_str(),
                                             [=](benchmark::State& s) { benchSubst(s, lower, gk, n); });
            }
        }
    }
    for (std::ptrdiff_t n : randomSizes) {
        benchmark::RegisterBenchmark(name("latencyBound", "chain", n).c_str(),
                                     [=](benchmark::State& s) { benchLatencyBound(s, n); });
    }
    for (const SweepPath* path : sweepPaths()) {
        for (std::ptrdiff_t n : sweepSizes) {
            benchmark::RegisterBenchmark(name("sweep", path->name, n).c_str(),
                                         [=](benchmark::State& s) { benchSweep(s, path, n, sweepMu, 1); });
        }
        benchmark::RegisterBenchmark(name("throughputBound", path->name, 100000).c_str(),
                                     [=](benchmark::State& s) { benchThroughputBound(s, path, 100000); })
            ->UseManualTime();
    }
    for (std::ptrdiff_t n : sweepSizes) {
        benchmark::RegisterBenchmark(name("threeKernels", "random", n).c_str(),
                                     [=](benchmark::State& s) { benchChain(s, n); });
    }
    for (int threads : threadCounts) {
        benchmark::RegisterBenchmark(
            (name("sweep", sweepPath().name, threadSize) + "/threads:" + std::to_string(threads)).c_str(),
            [=](benchmark::State& s) { benchSweep(s, &sweepPath(), threadSize, threadMu, threads); })
            ->UseRealTime();
    }
}

void printCell(double value, const char* format)
{
    if (std::isnan(value)) {
        std::printf(" %10s", "-");
    } else {
        std::printf(format, value);
    }
}

// The medians per column and their ratios to the probe at every size.
void summary(const Reporter& reporter)
{
    auto perColumnAt = [&](const char* kernel, const char* data, std::ptrdiff_t n) {
        return reporter.median(name(kernel, data, n)) / double(n);
    };
    std::printf("\nmedian ns per column\n%-14s %-11s", "kernel", "data");
    for (std::ptrdiff_t n : randomSizes) {
        std::printf(" %10td", n);
    }
    std::printf("\n");
    auto row = [&](const char* kernel, const char* data) {
        std::printf("%-14s %-11s", kernel, data);
        for (std::ptrdiff_t n : randomSizes) {
            printCell(perColumnAt(kernel, data, n), " %10.2f");
        }
        std::printf("\n");
    };
    for (const char* data : {"random", "golubKahan"}) {
        for (const char* kernel : kernels) {
            row(kernel, data);
        }
    }
    row("latencyBound", "chain");

    std::printf("\nratio to the latency bound\n%-14s %-11s", "kernel", "data");
    for (std::ptrdiff_t n : randomSizes) {
        std::printf(" %10td", n);
    }
    std::printf("\n");
    for (const char* data : {"random", "golubKahan"}) {
        for (const char* kernel : {"factorUpper", "factorLower"}) {
            std::printf("%-14s %-11s", kernel, data);
            for (std::ptrdiff_t n : randomSizes) {
                printCell(perColumnAt(kernel, data, n) / perColumnAt("latencyBound", "chain", n), " %9.2fx");
            }
            std::printf("\n");
        }
    }
}

double secondsOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratio lines, measured in pairs: each repetition times the probe and
// then both factor kernels back to back, so that a change of the machine's
// speed between repetitions cancels; the lines give the median ratios.
void pairedRatios(std::ptrdiff_t n, int repetitions)
{
    const Problem& p = problem(false, n);
    Vec Q(std::size_t(2 * (2 * n)), 1.0), g(std::size_t(n), 1.0), d(std::size_t(n), 1.0);
    Vec bounds, upper, lower;  // ns per column of the probe; ratios
    for (int r = 0; r < repetitions; ++r) {
        const double bound = secondsOf([&] {
            double result = latencyChain(n, probeDelta, probeMu, probeGamma);
            benchmark::DoNotOptimize(result);
        });
        bounds.push_back(1e9 * bound / double(n));
        upper.push_back(secondsOf([&] {
                            factorUpper(n, p.gamma.data(), p.delta.data(), p.mu, Q.data(), g.data(),
                                        d.data());
                            benchmark::ClobberMemory();
                        }) /
                        bound);
        lower.push_back(secondsOf([&] {
                            factorLower(n, p.gamma.data(), p.delta.data(), p.mu, Q.data(), g.data(),
                                        d.data());
                            benchmark::ClobberMemory();
                        }) /
                        bound);
    }
    auto median = [](Vec v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("\nn = %td, random data, median of %d paired runs (latency bound %.2f ns per "
                "column):\n",
                n, repetitions, median(bounds));
    std::printf("factorUpper %.2fx latency bound\n", median(upper));
    std::printf("factorLower %.2fx latency bound\n", median(lower));
}

double median(Vec v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The sweep's ratio lines, from paired runs as above: each repetition
// times the throughput probe, the sweep (single thread, the path this
// machine runs) and the three kernels back to back, each after a call of
// its own.
void sweepRatios(std::ptrdiff_t n, int repetitions)
{
    const SweepPath& path = sweepPath();
    SweepRun sweep(n, sweepMu, 1);
    ChainRun chain(n);
    Vec bound, perMu, threeKernels, toBound, speedup;
    for (int r = 0; r < repetitions; ++r) {
        // Each timed call follows an untimed one of the same, so that each
        // finds its own data where the previous call left it, as in a loop.
        std::ptrdiff_t lanes = 1;
        const double probe = throughputBound(path.name, n, &lanes) / double(n * lanes);
        sweep.run(path);
        const double one = secondsOf([&] { sweep.run(path); }) / double(n * sweepMu);
        chain.run(0.1);
        const double three = secondsOf([&] { chain.run(0.1); }) / double(n);
        bound.push_back(1e9 * probe);
        perMu.push_back(1e9 * one);
        threeKernels.push_back(1e9 * three);
        toBound.push_back(one / probe);
        speedup.push_back(three / one);
    }
    std::printf("\nn = %td, k = %td, %s, one thread, median of %d paired runs (ns per column "
                "per mu: sweep %.2f, throughput bound %.2f, three kernels %.2f):\n",
                n, sweepMu, path.name, repetitions, median(perMu), median(bound), median(threeKernels));
    std::printf("sweep %.2fx throughput bound\n", median(toBound));
    std::printf("sweep %.1fx faster than the three kernels\n", median(speedup));
}

// The thread lines run on every core the machine has online, whatever
// affinity the benchmark was started with (a build tool or a CI runner may
// pin it), as far as the system lets it widen its mask; they print the
// count they got.
void unpin()
{
#if defined(__linux__)
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu) {
        CPU_SET(int(cpu), &all);
    }
    if (sched_setaffinity(0, sizeof all, &all) != 0) {
        std::printf("\n(could not widen the affinity mask: %d cores)\n", usableCores());
    }
#endif
}

// Speed-up of the sweep on t threads over one thread, paired likewise.
void threadRatios(int repetitions)
{
    const SweepPath& path = sweepPath();
    std::printf("\nn = %td, k = %td, %s, median of %d paired runs (usable cores: %d):\n", threadSize,
                threadMu, path.name, repetitions, usableCores());
    SweepRun single(threadSize, threadMu, 1);
    std::vector<int> counts(std::begin(threadCounts), std::end(threadCounts));
    counts.push_back(0);
    for (int threads : counts) {
        if (threads == 1) {
            continue;
        }
        SweepRun many(threadSize, threadMu, threads);
        Vec speedup;
        for (int r = 0; r < repetitions; ++r) {
            const double one = secondsOf([&] { single.run(path); });
            speedup.push_back(one / secondsOf([&] { many.run(path); }));
        }
        std::printf("sweep on %d threads%s %.2fx faster than on one\n", many.threads,
                    threads == 0 ? " (the automatic count)" : "", median(speedup));
    }
}

// The large sweep: n = 10^6, 200 mu, every solution, on the threads the
// gateways choose (their budget for these outputs and this machine's free
// memory) against one thread, and the bytes it moves against the machine's
// stream bandwidth measured in the same run.  A batch's buffer is written
// by the forward pass (3 doubles a lane and column), read and partly
// written by the backward pass (3 and 2) and read by the w pass (3), and Y
// is written once: 88 bytes a column and lane of the batches (lanes beyond
// the last mu included) and 8 a column and mu.
void largeSweepRatios(int repetitions)
{
    const SweepPath& path = sweepPath();
    const std::ptrdiff_t n = 1000000, k = 200;
    SweepRun many(n, k, 0, true, true);
    SweepRun single(n, k, 1, true, false);
    const double triad = streamTriad(usableCores(), 5);
    // The lanes the batches run: the narrower batches where every thread
    // has one, else the path's, the last of them narrower where it fits.
    std::ptrdiff_t batchLanes = 0;
    const SweepPath* narrower = path.narrower;
    const std::ptrdiff_t narrowBatches = narrower != nullptr ? (k + narrower->lanes - 1) / narrower->lanes
                                                             : 0;
    if (narrower != nullptr && many.threads >= narrowBatches &&
        narrowBatches > (k + path.lanes - 1) / path.lanes) {
        batchLanes = narrowBatches * narrower->lanes;
    } else {
        const std::ptrdiff_t rest = k % path.lanes;
        batchLanes = k - rest +
                     (rest == 0                                        ? 0
                      : narrower != nullptr && rest <= narrower->lanes ? narrower->lanes
                                                                       : path.lanes);
    }
    const double bytes = 88.0 * double(n) * double(batchLanes) + 8.0 * double(n) * double(k);
    Vec seconds, speedup;
    many.run(path);
    single.run(path);
    for (int r = 0; r < repetitions; ++r) {
        const double one = secondsOf([&] { single.run(path); });
        const double t = secondsOf([&] { many.run(path); });
        seconds.push_back(t);
        speedup.push_back(one / t);
    }
    const double t = median(seconds);
    std::printf("\nn = %td, k = %td, every solution, %s, median of %d paired runs (usable cores: %d; "
                "stream triad %.1f GB/s on %d threads):\n",
                n, k, path.name, repetitions, usableCores(), triad * 1e-9, usableCores());
    std::printf("sweep on %d threads (the gateways' budget) %.3f s, %.2fx faster than on one\n", many.threads,
                t, median(speedup));
    std::printf("sweep moves %.1f GB: %.1f GB/s, %.0f%% of the stream bandwidth\n", bytes * 1e-9,
                bytes / t * 1e-9, 100.0 * bytes / t / triad);
}

// AVX-512 against AVX2 at one size, on one thread, with every solution and
// with none, paired.
void widthRatios(std::ptrdiff_t n, int repetitions)
{
    const SweepPath* paths[8];
    const int count = availablePaths(paths, 8);
    const SweepPath* wide = nullptr;
    const SweepPath* narrow = nullptr;
    for (int p = 0; p < count; ++p) {
        const std::string name = paths[p]->name;
        wide = name == "avx512" ? paths[p] : wide;
        narrow = name == "avx2" ? paths[p] : narrow;
    }
    if (wide == nullptr || narrow == nullptr) {
        std::printf("\nn = %td: no AVX-512 path on this processor\n", n);
        return;
    }
    std::printf("\nn = %td, k = %td, one thread, median of %d paired runs (the path of this "
                "process: %s):\n",
                n, sweepMu, repetitions, sweepPath().name);
    for (bool withY : {true, false}) {
        SweepRun run(n, sweepMu, 1, withY);
        Vec ratio;
        run.run(*wide);
        for (int r = 0; r < repetitions; ++r) {
            run.run(*narrow);
            const double a = secondsOf([&] { run.run(*narrow); });
            run.run(*wide);
            const double b = secondsOf([&] { run.run(*wide); });
            ratio.push_back(a / b);
        }
        std::printf("avx512 %.2fx faster than avx2, %s\n", median(ratio),
                    withY ? "every solution" : "no solution");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerAll();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter);
    pairedRatios(largest, 7);
    sweepRatios(1000, 15);
    sweepRatios(100000, 7);
    widthRatios(100000, 7);
    unpin();
    threadRatios(7);
    largeSweepRatios(5);
    benchmark::Shutdown();
    return 0;
}
