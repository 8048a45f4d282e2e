// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep's driver: the k values of mu in batches of the path's lanes,
// batches shared out to threads in fixed contiguous ranges, each thread with
// its own part of the work buffer.
//
// A batch's results land in fixed places (its own entries of the outputs and
// its own columns of Y), and the lanes of a batch are independent chains, so
// nothing depends on the number of threads, on scheduling or on which lane a
// mu takes.  Workers run in the floating-point environment of the caller
// (rounding mode, and on x86 flush-to-zero and denormals-are-zero as MXCSR
// has them), set again on each worker, so the count cannot change a bit
// either.  Workers touch no host API: they read the inputs and write their
// slots, nothing else is shared.
//
// A path may run its batches on fewer lanes (SweepPath::narrower): where
// the mu are too few to give every thread a batch of the path's lanes but a
// batch of the narrower one each, the narrower batches run, all at once.
//
// Work buffer, in doubles:
//   [0, k)   for each mu, the column of Y that receives its solution first,
//            or -1 (a mu may be asked for in several columns; the others are
//            copied once every batch is done);
//   then per thread that has a batch, at a 64-byte boundary, the batch
//   buffer of 3*n*lanes doubles (the lanes of the batches run), the lanes
//   values of the two batches that share it, and the scratch of a mu run
//   again (finishDerivative).  solveManyWorkSize holds that for any path
//   this processor runs, with any count of threads.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include "floatEnvironment.h"
#include "platform.h"
#include "sweepDriver.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace bandqr {
using namespace detail;

namespace {

// Threads start only for work that pays for them: about this many
// column-mu pairs each (some tenths of a millisecond).
constexpr double workPerThread = 262144.0;
// The work buffers of all threads together stay within a budget, whatever
// the count asked for: a thread count is a request for parallelism, not for
// memory.  Any count stays within 256 MiB; beyond that, as many threads as
// there are cores stay within the largest of 256 MiB, the size of the
// outputs the caller asked for (a sweep that writes gigabytes of solutions
// may use as much again to write them faster) and a third of what the
// machine can still give (availableMemory); never beyond the room the caller
// passes (what the machine can give less the outputs).  One thread runs
// whatever its buffer takes, within that room.  The gateways keep their
// buffer for the next call up to the same budget.
constexpr double leastBudget = 268435456.0;  // bytes, all threads
constexpr double freeShareDivisor = 3.0;     // a third
// Without std::thread (platform.h) every sweep runs on the calling thread.
#if defined(BANDQR_HAS_THREADS)
constexpr int maxThreads = 256;
#else
constexpr int maxThreads = 1;
#endif

// Per lane of a batch: mu, and the five sums; two batches at a time.
constexpr std::ptrdiff_t laneValues = 2 * 6;

std::ptrdiff_t batchesOf(std::ptrdiff_t k, std::ptrdiff_t lanes)
{
    return (k + lanes - 1) / lanes;
}

// The path whose batches a sweep on `path` with that many threads runs:
// its narrower one where all the mu fit in one batch of it, or where every
// thread then has a batch of it and there are more of those than of the
// path's own.
const SweepPath& batchPath(const SweepPath& path, std::ptrdiff_t k, int threads)
{
    const SweepPath* narrower = path.narrower;
    if (narrower != nullptr) {
        const std::ptrdiff_t batches = batchesOf(k, narrower->lanes);
        if (batches == 1 || (threads >= batches && batches > batchesOf(k, path.lanes))) {
            return *narrower;
        }
    }
    return path;
}

// Doubles of one thread's part for batches of `lanes`: the batch buffer and
// the lanes values, with room to align it.
std::size_t threadPart(std::ptrdiff_t n, std::ptrdiff_t lanes)
{
    return static_cast<std::size_t>(3 * n * lanes + laneValues * maxBatchLanes + 8) + scratchSize(n);
}

// The most lanes that the batches of all threads together hold, on any path
// this processor runs (or its narrower) with that many threads: each runs
// min(threads, batches) batches at once, of its own lanes, or of its
// narrower's where one batch of those holds every mu.  The largest over
// the paths grows with k and with threads (a caller that sizes its work for
// its largest sweep may run smaller ones in it).
std::ptrdiff_t lanesInFlight(std::ptrdiff_t k, int threads)
{
    const SweepPath* paths[8];
    const int count = availablePaths(paths, 8);
    std::ptrdiff_t most = 0;
    for (int p = 0; p < count; ++p) {
        for (const SweepPath* path = paths[p]; path != nullptr; path = path->narrower) {
            const std::ptrdiff_t running = std::min<std::ptrdiff_t>(threads, batchesOf(k, path->lanes));
            const SweepPath* narrower = path->narrower;
            const bool oneNarrower = narrower != nullptr && k <= narrower->lanes;
            most = std::max(most, oneNarrower ? narrower->lanes : running * path->lanes);
        }
    }
    return most;
}

// solveManyWorkSize in doubles, as a double (no overflow).
double workDoubles(std::ptrdiff_t n, std::ptrdiff_t k, int threads)
{
    const double fixed = static_cast<double>(threadPart(n, 0));
    return static_cast<double>(k) +
           3.0 * static_cast<double>(n) * static_cast<double>(lanesInFlight(k, threads)) +
           static_cast<double>(threads) * fixed;
}

struct Sweep {
    const SweepPath* path;
    bool lower;
    std::ptrdiff_t n;
    const double* gamma;
    const double* delta;
    const double* b;
    std::ptrdiff_t k;
    const double* mu;
    const double* firstColumn;  // k
    SweepOutputs out;
};

// Batches [first, last) of the sweep, with `part` the thread's work.  For
// each batch j, one sweep over the buffer runs the w pass of batch j-1 with
// the forward pass of batch j, a second one the backward pass of batch j.
// After the second, the buffer holds batch j's 1/g, d and y, from which its
// norms are finished; batch j-1's derivative is finished from its sums.
// (A second buffer, to run a backward pass in the same loop as the next
// forward pass, doubles the memory and gained nothing measurable: the
// forward pass waits on the divider either way.)
void runBatches(const Sweep& sweep, std::ptrdiff_t first, std::ptrdiff_t last, double* part)
{
    const std::ptrdiff_t lanes = sweep.path->lanes;
    double* values = part + 3 * sweep.n * lanes;
    double* scratch = values + laneValues * maxBatchLanes;
    double* solution[2][maxBatchLanes];
    double* laneMu[2];
    BatchTask tasks[2];
    for (int t = 0; t < 2; ++t) {
        laneMu[t] = values + t * 6 * maxBatchLanes;
        double* sums = laneMu[t] + lanes;
        tasks[t] = BatchTask{
            sweep.lower,     sweep.n, sweep.gamma, sweep.delta,  sweep.b,          laneMu[t],
            solution[t],     part,    sums,        sums + lanes, sums + 2 * lanes, sums + 3 * lanes,
            sums + 4 * lanes};
    }
    // The last batch of all runs on the path's narrower form where its mu
    // fit in it (fewer lanes repeating the last mu).
    auto pathOf = [&](std::ptrdiff_t batch) -> const SweepPath* {
        const SweepPath* narrower = sweep.path->narrower;
        return narrower != nullptr && sweep.k - batch * lanes <= narrower->lanes ? narrower : sweep.path;
    };
    BatchTask* done = nullptr;
    const SweepPath* donePath = nullptr;
    for (std::ptrdiff_t batch = first; batch <= last; ++batch) {
        BatchTask* task = batch < last ? &tasks[batch % 2] : nullptr;
        const SweepPath* taskPath = task != nullptr ? pathOf(batch) : nullptr;
        const std::ptrdiff_t j0 = batch * lanes;
        const std::ptrdiff_t count = std::min(lanes, sweep.k - j0);
        if (task != nullptr) {
            for (std::ptrdiff_t l = 0; l < taskPath->lanes; ++l) {
                // Lanes beyond the last mu repeat it; their results are
                // dropped.
                const std::ptrdiff_t j = j0 + std::min(l, count - 1);
                laneMu[batch % 2][l] = sweep.mu[j];
                const double column = sweep.firstColumn[j];
                solution[batch % 2][l] = l < count && column >= 0
                                             ? sweep.out.Y + static_cast<std::ptrdiff_t>(column) * sweep.n
                                             : nullptr;
            }
        }
        // The w pass of the batch before and the forward pass of this one
        // share a loop where they share a path.
        if (done != nullptr && task != nullptr && donePath != taskPath) {
            donePath->sweep(done, nullptr, nullptr);
            taskPath->sweep(nullptr, task, nullptr);
        } else if (task != nullptr) {
            taskPath->sweep(done, task, nullptr);
        } else if (done != nullptr) {
            donePath->sweep(done, nullptr, nullptr);
        }
        if (done != nullptr) {
            const std::ptrdiff_t previous = j0 - lanes;
            for (std::ptrdiff_t l = 0; l < std::min(lanes, sweep.k - previous); ++l) {
                finishDerivative(*done, l, previous + l, sweep.out, scratch);
            }
        }
        if (task != nullptr) {
            taskPath->sweep(nullptr, nullptr, task);
            for (std::ptrdiff_t l = 0; l < count; ++l) {
                finishSolution(*task, taskPath->lanes, l, j0 + l, sweep.out, scratch);
            }
        }
        done = task;
        donePath = taskPath;
    }
}

double* partOf(double* work, std::ptrdiff_t k, std::ptrdiff_t n, std::ptrdiff_t lanes, int thread)
{
    double* start = work + k + static_cast<std::size_t>(thread) * threadPart(n, lanes);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (address + 63) & ~static_cast<std::uintptr_t>(63);
    return start + (aligned - address) / sizeof(double);
}

#if defined(BANDQR_HAS_THREADS)
void worker(const Sweep* sweep, const FloatEnvironment* environment, std::ptrdiff_t first,
            std::ptrdiff_t last, double* part)
{
    adopt(*environment);
    runBatches(*sweep, first, last, part);
}
#endif

}  // namespace

int solveManyThreads(std::ptrdiff_t n, std::ptrdiff_t k, int requested)
{
    return solveManyThreadsWithin(n, k, requested, SIZE_MAX);
}

std::size_t solveManyBudget(double outputBytes, std::size_t available)
{
    const double share = available == SIZE_MAX ? 0.0 : static_cast<double>(available) / freeShareDivisor;
    const double budget = std::max({leastBudget, outputBytes, share});
    return budget >= 0x1p63 ? SIZE_MAX : static_cast<std::size_t>(budget);
}

int solveManyThreadsWithin(std::ptrdiff_t n, std::ptrdiff_t k, int requested, std::size_t bytes,
                           std::size_t budget)
{
    auto bytesOf = [&](int threads) { return workDoubles(n, k, threads) * sizeof(double); };
    if (static_cast<double>(bytes) < bytesOf(1)) {
        return 0;
    }
    double wanted = requested;
    if (requested <= 0) {
        const double work = static_cast<double>(n) * static_cast<double>(k);
        wanted = std::min(static_cast<double>(usableCores()),
                          std::max(1.0, std::floor(work / workPerThread)));
    }
    wanted = std::min(wanted, static_cast<double>(maxThreads));
    // As many threads as there are batches, or as the narrower batches
    // where all of those can run at once.
    const SweepPath& path = sweepPath();
    int target = static_cast<int>(std::min(wanted, static_cast<double>(batchesOf(k, path.lanes))));
    if (path.narrower != nullptr) {
        const std::ptrdiff_t narrower = batchesOf(k, path.narrower->lanes);
        if (wanted >= static_cast<double>(narrower) && narrower > target) {
            target = static_cast<int>(narrower);
        }
    }
    // The most threads up to `most` whose buffers fit in `room` (one at
    // least: it runs whatever its buffer takes, within `bytes`).
    auto fitting = [&](int most, double room) {
        int threads = most;
        while (threads > 1 && bytesOf(threads) > std::min(room, static_cast<double>(bytes))) {
            --threads;
        }
        return threads;
    };
    // Within the least budget any count; beyond it, for at most a thread a
    // core (more would only wait), the budget given or, without one, that
    // of solveManyBudget for this machine (asked only where the least would
    // hold the threads back: asking costs some microseconds).
    int threads = fitting(target, leastBudget);
    if (threads < target) {
        const int cores = std::min(target, usableCores());
        const double allowed = budget > 0 ? static_cast<double>(budget)
                                          : static_cast<double>(solveManyBudget(0.0, availableMemory()));
        threads = std::max(threads, fitting(cores, allowed));
    }
    return threads;
}

std::size_t solveManyWorkSize(std::ptrdiff_t n, std::ptrdiff_t k, int threads)
{
    const double doubles = workDoubles(n, k, std::max(threads, 1));
    return doubles >= 0x1p63 ? SIZE_MAX : static_cast<std::size_t>(doubles);
}

int detail::sweepOnPath(const SweepPath& path, bool lower, std::ptrdiff_t n, const double* gamma,
                        const double* delta, const double* b, std::ptrdiff_t k, const double* mu,
                        std::ptrdiff_t solutions, const std::ptrdiff_t* which, const SweepOutputs& out,
                        int threads, double* work)
{
    double* firstColumn = work;
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        firstColumn[j] = -1.0;
    }
    for (std::ptrdiff_t c = solutions - 1; c >= 0; --c) {
        firstColumn[which[c]] = static_cast<double>(c);
    }

    const SweepPath& batches = batchPath(path, k, threads);
    const std::ptrdiff_t lanes = batches.lanes;
    const std::ptrdiff_t batchCount = batchesOf(k, lanes);
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(std::max(threads, 1), batchCount));
    const Sweep sweep{&batches, lower, n, gamma, delta, b, k, mu, firstColumn, out};
    const FloatEnvironment environment = currentEnvironment();

    // Thread t takes batches [t*batches/count, (t+1)*batches/count); the
    // calling thread takes range 0 once the workers are started, then the
    // ranges of any that could not start (the results land in the same
    // places, so they are the same bits).
    auto firstBatch = [&](int t) { return t * batchCount / count; };
    int started = 1;
#if defined(BANDQR_HAS_THREADS)
    std::thread workers[maxThreads];
    for (; started < count; ++started) {
        try {
            workers[started] = std::thread(worker, &sweep, &environment, firstBatch(started),
                                           firstBatch(started + 1), partOf(work, k, n, lanes, started));
        } catch (...) {
            break;
        }
    }
#else
    static_cast<void>(environment);
#endif
    runBatches(sweep, 0, firstBatch(1), partOf(work, k, n, lanes, 0));
    for (int t = started; t < count; ++t) {
        runBatches(sweep, firstBatch(t), firstBatch(t + 1), partOf(work, k, n, lanes, 0));
    }
#if defined(BANDQR_HAS_THREADS)
    for (int t = 1; t < started; ++t) {
        workers[t].join();
    }
#endif

    // Solutions asked for more than once.
    for (std::ptrdiff_t c = 0; c < solutions; ++c) {
        const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(firstColumn[which[c]]);
        if (first != c) {
            std::memcpy(out.Y + c * n, out.Y + first * n, static_cast<std::size_t>(n) * sizeof(double));
        }
    }
    return started < count ? 1 : 0;
}

}  // namespace bandqr
