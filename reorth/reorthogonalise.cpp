// SPDX-License-Identifier: BSD-3-Clause
//
// Classical Gram-Schmidt on a SIMD path (reorthPaths.h) and on threads.
//
// A pass's inner products run chunk by chunk: each chunk of w (dotChunk
// rows) meets every column of S while it is in the first level of cache.
// On several threads, the chunk-column tiles are taken by whichever thread
// is free; each chunk's sum of a column lands in its own place, and the
// sums of a column are added in ascending chunk order once all are done, as
// on one thread.  The update's tiles are ranges of rows, each independent
// of the others.  So the bits depend neither on the path nor on the count
// of threads, nor on which thread takes which tile.
//
// Workers run in the floating-point environment of the caller (rounding
// mode, and on x86 flush-to-zero and denormals-are-zero as MXCSR has them),
// set again on each, as the sweep's workers do.  The calling thread takes
// tiles too, so a worker that cannot start leaves its tiles to the others.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "floatEnvironment.h"
#include "platform.h"  // usableCores
#include "reorthPaths.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace bandqr {
namespace detail {

namespace {

// Threads start only for passes that pay for them: from leastThreadedWork
// rows times columns (16 MiB of Q, some 0.5 ms of one core), one for each
// workPerThread (a thread takes some tens of microseconds to start, and
// more on a loaded machine).  Measured by bench/reorthBandwidth.cpp: at
// 65536 rows and 16 columns no count gained over one; at 64 and 100
// columns four to eight threads gained most, more lost again.
constexpr double leastThreadedWork = 2097152.0;
constexpr double workPerThread = 1048576.0;
// Without std::thread (platform.h) every pass runs on the calling thread.
#if defined(BANDQR_HAS_THREADS)
constexpr int maxThreads = 256;
#else
constexpr int maxThreads = 1;
#endif

std::size_t rowsOfChunk(std::size_t n, std::size_t chunk)
{
    const std::size_t start = chunk * dotChunk;
    return n - start < dotChunk ? n - start : dotChunk;
}

// One pass on the calling thread: chunk after chunk, each against every
// column, then the update.
void passAlone(const ReorthPath& path, double* w, std::size_t n, const std::vector<const double*>& columns,
               double* h, std::vector<double>& sums)
{
    const std::size_t k = columns.size();
    for (std::size_t chunk = 0; chunk * dotChunk < n; ++chunk) {
        double* out = chunk == 0 ? h : sums.data();
        path.dots(w, chunk * dotChunk, rowsOfChunk(n, chunk), columns.data(), k, out);
        if (chunk > 0) {
            for (std::size_t c = 0; c < k; ++c) {
                h[c] = h[c] + sums[c];
            }
        }
    }
    path.update(w, 0, n, columns.data(), h, k);
}

#if defined(BANDQR_HAS_THREADS)
// Columns of one tile of the inner products (with one chunk of rows), and
// the fewest tiles of the update a thread has on average: tiles taken one
// after another by whichever thread is free, so that a thread the system
// holds back (a loaded machine) delays the pass by one tile, not by a
// share.
constexpr std::size_t tileColumns = 32;
constexpr std::size_t tilesPerThread = 8;
constexpr std::size_t leastTileRows = 256;

// One pass on several threads.  The inner products' tiles (chunk, columns)
// write their chunk sums to sums[chunk*k + c]; the thread that finishes the
// last adds each column's in ascending chunk order into h, and opens the
// update, whose tiles are ranges of rows.
class Pass {
public:
    Pass(const ReorthPath& path, double* w, std::size_t n, const std::vector<const double*>& columns,
         double* h, int threads)
        : path_(path), w_(w), n_(n), columns_(columns), h_(h), k_(columns.size()),
          chunks_((n + dotChunk - 1) / dotChunk), columnTiles_((k_ + tileColumns - 1) / tileColumns),
          sums_(chunks_ * k_)
    {
        const std::size_t wanted = (n + tilesPerThread * static_cast<std::size_t>(threads) - 1) /
                                   (tilesPerThread * static_cast<std::size_t>(threads));
        tileRows_ = std::min(dotChunk, std::max(leastTileRows, (wanted + 7) / 8 * 8));
    }

    void run(int threads)
    {
        const FloatEnvironment environment = currentEnvironment();
        std::thread workers[maxThreads];
        int started = 1;
        for (; started < threads; ++started) {
            try {
                workers[started] = std::thread([this, &environment] {
                    adopt(environment);
                    work();
                });
            } catch (...) {
                break;
            }
        }
        work();
        for (int t = 1; t < started; ++t) {
            workers[t].join();
        }
    }

private:
    void work()
    {
        const std::size_t dotTiles = chunks_ * columnTiles_;
        for (std::size_t tile = nextDot_++; tile < dotTiles; tile = nextDot_++) {
            const std::size_t chunk = tile / columnTiles_;
            const std::size_t c = tile % columnTiles_ * tileColumns;
            path_.dots(w_, chunk * dotChunk, rowsOfChunk(n_, chunk), columns_.data() + c,
                       std::min(tileColumns, k_ - c), sums_.data() + chunk * k_ + c);
            if (++doneDots_ == dotTiles) {
                sumChunks();
            }
        }
        waitForSums();
        for (std::size_t from = nextRows_.fetch_add(tileRows_); from < n_;
             from = nextRows_.fetch_add(tileRows_)) {
            path_.update(w_, from, std::min(n_, from + tileRows_), columns_.data(), h_, k_);
        }
    }

    // h from the chunk sums, by the thread that finished the last tile of
    // the inner products (the others wait for it, not for each other: a
    // thread that has not run yet holds nobody back).
    void sumChunks()
    {
        for (std::size_t c = 0; c < k_; ++c) {
            h_[c] = sums_[c];
        }
        for (std::size_t chunk = 1; chunk < chunks_; ++chunk) {
            for (std::size_t c = 0; c < k_; ++c) {
                h_[c] = h_[c] + sums_[chunk * k_ + c];
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

    void waitForSums()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

    const ReorthPath& path_;
    double* w_;
    std::size_t n_;
    const std::vector<const double*>& columns_;
    double* h_;
    std::size_t k_, chunks_, columnTiles_, tileRows_ = 0;
    std::vector<double> sums_;
    std::atomic<std::size_t> nextDot_{0}, doneDots_{0}, nextRows_{0};
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};
#endif

int threadsFor(int requested, std::size_t n, std::size_t columns)
{
    const int threads = requested > 0 ? requested : reorthThreads(n, columns);
    return std::min(threads, maxThreads);
}

}  // namespace

int reorthThreads(std::size_t n, std::size_t columns)
{
    const double work = static_cast<double>(n) * static_cast<double>(columns);
    if (!(work >= leastThreadedWork)) {
        return 1;
    }
    const double wanted = std::floor(work / workPerThread);
    return static_cast<int>(
        std::min({wanted, static_cast<double>(detail::usableCores()), static_cast<double>(maxThreads)}));
}

double dotProductOn(const ReorthPath& path, const double* x, const double* y, std::size_t n)
{
    double sum = 0;
    for (std::size_t chunk = 0; chunk * dotChunk < n; ++chunk) {
        double s = 0;
        path.dots(y, chunk * dotChunk, rowsOfChunk(n, chunk), &x, 1, &s);
        sum = chunk == 0 ? s : sum + s;
    }
    return sum;
}

double twoNormOn(const ReorthPath& path, const double* x, std::size_t n)
{
    const double sum = dotProductOn(path, x, x, n);
    if (sum >= 0x1p-900 && sum <= DBL_MAX) {
        return std::sqrt(sum);
    }
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::fabs(x[i]);
        if (std::isnan(a)) {
            return a;
        }
        largest = a > largest ? a : largest;
    }
    if (largest == 0 || largest == INFINITY) {
        return largest;  // zeros (a sum of 0 is not always one), or an infinity
    }
    // The sum again on x scaled by 2^-exponent (exact), in the same order.
    int exponent = 0;
    std::frexp(largest, &exponent);
    double scaled = 0;
    for (std::size_t chunk = 0; chunk * dotChunk < n; ++chunk) {
        const std::size_t start = chunk * dotChunk;
        const std::size_t rows = rowsOfChunk(n, chunk);
        double p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < rows; ++i) {
            const double s = std::ldexp(x[start + i], -exponent);
            p[i % 8] = p[i % 8] + s * s;
        }
        const double sum8 = ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
        scaled = chunk == 0 ? sum8 : scaled + sum8;
    }
    return std::ldexp(std::sqrt(scaled), exponent);
}

namespace {

// The columns of S, in order.
std::vector<const double*> columnsOf(const double* Q, std::size_t ldq, const std::size_t* first,
                                     const std::size_t* last, std::size_t blocks)
{
    std::size_t k = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        k += last[b] > first[b] ? last[b] - first[b] : 0;
    }
    // Sized once and written by index: a module exports no instance of a
    // standard template (push_back's would be one).
    std::vector<const double*> columns(k);
    std::size_t i = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t c = first[b]; c < last[b]; ++c) {
            columns[i++] = Q + c * ldq;
        }
    }
    return columns;
}

// One pass; `sums` holds k doubles.  Allocates nothing that it cannot do
// without.
void pass(const ReorthPath& path, int threads, double* w, std::size_t n,
          const std::vector<const double*>& columns, double* h, std::vector<double>& sums)
{
    if (n == 0) {
        std::fill(h, h + columns.size(), 0.0);
        return;
    }
#if defined(BANDQR_HAS_THREADS)
    const int count = threadsFor(threads, n, columns.size());
    if (count > 1) {
        // Where the chunk sums find no memory, one thread needs none.
        std::unique_ptr<Pass> threaded;
        try {
            threaded.reset(new Pass(path, w, n, columns, h, count));
        } catch (const std::bad_alloc&) {
        }
        if (threaded != nullptr) {
            threaded->run(count);
            return;
        }
    }
#else
    static_cast<void>(threads);
#endif
    passAlone(path, w, n, columns, h, sums);
}

}  // namespace

void projectOutOn(const ReorthPath& path, int threads, double* w, std::size_t n, const double* Q,
                  std::size_t ldq, const std::size_t* first, const std::size_t* last, std::size_t blocks,
                  double* h)
{
    const std::vector<const double*> columns = columnsOf(Q, ldq, first, last, blocks);
    if (columns.empty()) {
        return;
    }
    std::vector<double> sums(columns.size());
    pass(path, threads, w, n, columns, h, sums);
}

int reorthogonaliseOn(const ReorthPath& path, int threads, double* w, std::size_t n, const double* Q,
                      std::size_t ldq, const std::size_t* first, const std::size_t* last, std::size_t blocks,
                      double normBefore, double* normAfter, double* h)
{
    const std::vector<const double*> columns = columnsOf(Q, ldq, first, last, blocks);
    if (columns.empty()) {
        *normAfter = normBefore;
        return 0;
    }
    std::vector<double> sums(columns.size());
    pass(path, threads, w, n, columns, h, sums);
    double after = twoNormOn(path, w, n);
    int passes = 1;
    if (!(after >= normBefore / std::sqrt(2.0))) {
        pass(path, threads, w, n, columns, h, sums);
        after = twoNormOn(path, w, n);
        passes = 2;
    }
    *normAfter = after;
    return passes;
}

}  // namespace detail

double dotProduct(const double* x, const double* y, std::size_t n)
{
    return detail::dotProductOn(detail::reorthPath(), x, y, n);
}

double twoNorm(const double* x, std::size_t n)
{
    return detail::twoNormOn(detail::reorthPath(), x, n);
}

void projectOut(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                const std::size_t* last, std::size_t blocks, double* h)
{
    detail::projectOutOn(detail::reorthPath(), 0, w, n, Q, ldq, first, last, blocks, h);
}

int reorthogonalise(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                    const std::size_t* last, std::size_t blocks, double normBefore, double* normAfter,
                    double* h)
{
    return detail::reorthogonaliseOn(detail::reorthPath(), 0, w, n, Q, ldq, first, last, blocks, normBefore,
                                     normAfter, h);
}

}  // namespace bandqr
