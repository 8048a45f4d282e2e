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
// Work buffer, in doubles:
//   [0, k)   for each mu, the column of Y that receives its solution first,
//            or -1 (a mu may be asked for in several columns; the others are
//            copied once every batch is done);
//   then per thread, at a 64-byte boundary, the batch buffer of
//   3*n*maxBatchLanes doubles, the lanes values of the two batches that
//   share it, and the scratch of a mu run again (finishDerivative).
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include "sweepDriver.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

// Threads start only for work that pays for them: about this many
// column-mu pairs each (some tenths of a millisecond).
constexpr double workPerThread = 262144.0;
// The work buffers of all threads together stay within this budget, whatever
// the count asked for: beyond it more threads mostly wait on memory, and a
// thread count is a request for parallelism, not for memory.  One thread
// runs whatever its buffer takes.  It is also the size up to which a module
// keeps its buffer for the next call, so that the buffers of a sweep are
// reused.
constexpr double bufferBudget = 268435456.0;  // bytes, all threads
// libstdc++ built for MinGW-w64's win32 thread model has no std::thread (no
// gthreads); there every sweep runs on the calling thread alone.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
constexpr int maxThreads = 1;
#else
#define BANDQR_SWEEP_THREADS 1
constexpr int maxThreads = 256;
#endif

// Per lane of a batch: mu, and the five sums; two batches at a time.
constexpr std::ptrdiff_t laneValues = 2 * 6;

std::ptrdiff_t batchesOf(std::ptrdiff_t k)
{
    return (k + maxBatchLanes - 1) / maxBatchLanes;
}

// Doubles of one thread's part: the batch buffer and the lanes values, with
// room to align it.
std::size_t threadPart(std::ptrdiff_t n)
{
    return static_cast<std::size_t>(3 * n * maxBatchLanes + laneValues * maxBatchLanes + 8) +
           scratchSize(n);
}

struct FloatEnvironment {
    std::fenv_t environment;
#if defined(__x86_64__) || defined(_M_X64)
    unsigned int csr;
#endif
};

FloatEnvironment currentEnvironment()
{
    FloatEnvironment e;
    std::fegetenv(&e.environment);
#if defined(__x86_64__) || defined(_M_X64)
    e.csr = _mm_getcsr();
#endif
    return e;
}

#if defined(BANDQR_SWEEP_THREADS)
void adopt(const FloatEnvironment& e)
{
    std::fesetenv(&e.environment);
#if defined(__x86_64__) || defined(_M_X64)
    _mm_setcsr(e.csr);
#endif
}
#endif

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
    double* values = part + 3 * sweep.n * maxBatchLanes;
    double* scratch = values + laneValues * maxBatchLanes;
    double* solution[2][maxBatchLanes];
    double* laneMu[2];
    BatchTask tasks[2];
    for (int t = 0; t < 2; ++t) {
        laneMu[t] = values + t * 6 * maxBatchLanes;
        double* sums = laneMu[t] + lanes;
        tasks[t] = BatchTask{sweep.lower, sweep.n, sweep.gamma, sweep.delta, sweep.b, laneMu[t],
                             solution[t], part, sums, sums + lanes, sums + 2 * lanes,
                             sums + 3 * lanes, sums + 4 * lanes};
    }
    BatchTask* done = nullptr;
    for (std::ptrdiff_t batch = first; batch <= last; ++batch) {
        BatchTask* task = batch < last ? &tasks[batch % 2] : nullptr;
        const std::ptrdiff_t j0 = batch * lanes;
        const std::ptrdiff_t count = std::min(lanes, sweep.k - j0);
        if (task != nullptr) {
            for (std::ptrdiff_t l = 0; l < lanes; ++l) {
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
        sweep.path->sweep(done, task, nullptr);
        if (done != nullptr) {
            const std::ptrdiff_t previous = j0 - lanes;
            for (std::ptrdiff_t l = 0; l < std::min(lanes, sweep.k - previous); ++l) {
                finishDerivative(*done, l, previous + l, sweep.out, scratch);
            }
        }
        if (task != nullptr) {
            sweep.path->sweep(nullptr, nullptr, task);
            for (std::ptrdiff_t l = 0; l < count; ++l) {
                finishSolution(*task, lanes, l, j0 + l, sweep.out, scratch);
            }
        }
        done = task;
    }
}

double* partOf(double* work, std::ptrdiff_t k, std::ptrdiff_t n, int thread)
{
    double* start = work + k + static_cast<std::size_t>(thread) * threadPart(n);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (address + 63) & ~static_cast<std::uintptr_t>(63);
    return start + (aligned - address) / sizeof(double);
}

#if defined(BANDQR_SWEEP_THREADS)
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

int solveManyThreadsWithin(std::ptrdiff_t n, std::ptrdiff_t k, int requested, std::size_t bytes)
{
    const double perThread = static_cast<double>(threadPart(n)) * sizeof(double);
    const double buffer = static_cast<double>(k) * sizeof(double);
    const double room = std::min(bufferBudget, static_cast<double>(bytes) - buffer);
    if (static_cast<double>(bytes) < buffer + perThread) {
        return 0;
    }
    const double fitting = std::max(1.0, std::floor(room / perThread));
    double threads = requested;
    if (requested <= 0) {
        const double work = static_cast<double>(n) * static_cast<double>(k);
        threads = std::min(static_cast<double>(usableCores()), std::max(1.0, std::floor(work / workPerThread)));
    }
    threads = std::min({threads, fitting, static_cast<double>(batchesOf(k)), static_cast<double>(maxThreads)});
    return static_cast<int>(std::max(threads, 1.0));
}

std::size_t solveManyWorkSize(std::ptrdiff_t n, std::ptrdiff_t k, int threads)
{
    const std::size_t part = threadPart(n);
    const std::size_t count = static_cast<std::size_t>(threads);
    if (part > (SIZE_MAX - static_cast<std::size_t>(k)) / count) {
        return SIZE_MAX;
    }
    return static_cast<std::size_t>(k) + count * part;
}

int sweepOnPath(const SweepPath& path, bool lower, std::ptrdiff_t n, const double* gamma,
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

    const std::ptrdiff_t batches = (k + path.lanes - 1) / path.lanes;
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(std::max(threads, 1), batches));
    const Sweep sweep{&path, lower, n, gamma, delta, b, k, mu, firstColumn, out};
    const FloatEnvironment environment = currentEnvironment();

    // Thread t takes batches [t*batches/count, (t+1)*batches/count); the
    // calling thread takes range 0 once the workers are started, then the
    // ranges of any that could not start (the results land in the same
    // places, so they are the same bits).
    auto firstBatch = [&](int t) { return t * batches / count; };
    int started = 1;
#if defined(BANDQR_SWEEP_THREADS)
    std::thread workers[maxThreads];
    for (; started < count; ++started) {
        try {
            workers[started] = std::thread(worker, &sweep, &environment, firstBatch(started),
                                           firstBatch(started + 1), partOf(work, k, n, started));
        } catch (...) {
            break;
        }
    }
#else
    static_cast<void>(environment);
#endif
    runBatches(sweep, 0, firstBatch(1), partOf(work, k, n, 0));
    for (int t = started; t < count; ++t) {
        runBatches(sweep, firstBatch(t), firstBatch(t + 1), partOf(work, k, n, 0));
    }
#if defined(BANDQR_SWEEP_THREADS)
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
