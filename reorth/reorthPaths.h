// SPDX-License-Identifier: BSD-3-Clause
//
// The SIMD paths of the Gram-Schmidt loops, the choice among them, and the
// passes on a given path and count of threads: internal to reorth/ and its
// tests and benchmarks (the interface is reorthogonalise.h).
//
// Every path gives the bits of the plain loops, with any count of threads:
// the inner products' chunks are shared out whole, each chunk's sum lands in
// its own place and the sums are added in ascending chunk order afterwards;
// the update's rows are independent of each other.
#ifndef BANDQR_REORTH_PATHS_H
#define BANDQR_REORTH_PATHS_H

#include <cstddef>

#include "batch.h"  // BANDQR_HAS_AVX512
#include "reorthogonalise.h"

namespace bandqr {
namespace detail {

struct ReorthPath {
    const char* name;  // "scalar", "sse2", "avx2", "avx512"
    // out[c] = the chunk sum of columns[c]' * w over the rows
    // [offset, offset + rows), rows at most dotChunk, offset a multiple of
    // it, for c < count.
    void (*dots)(const double* w, std::size_t offset, std::size_t rows, const double* const* columns,
                 std::size_t count, double* out);
    // w(i) = w(i) - t(i) for the rows [from, to), t as the update states,
    // over columns[0..count) and h[0..count), count at least 1.
    void (*update)(double* w, std::size_t from, std::size_t to, const double* const* columns, const double* h,
                   std::size_t count);
};

extern const ReorthPath reorthScalarPath;
#if defined(__x86_64__) || defined(_M_X64)
extern const ReorthPath reorthSse2Path;
extern const ReorthPath reorthAvx2Path;
#endif
#if defined(BANDQR_HAS_AVX512)
extern const ReorthPath reorthAvx512Path;
#endif

// Every path this processor runs, widest last; for tests and benchmarks.
int availableReorthPaths(const ReorthPath* paths[], int capacity);

// The path of this process: the widest this processor runs, unless the
// environment variable BANDQR_SIMD names another it runs ("scalar", "sse2",
// "avx2", "avx512").  Decided on the first call, once.
const ReorthPath& reorthPath();

// The threads a pass over `columns` columns of n rows runs on: one below a
// size where more pay, else up to one a usable core.
int reorthThreads(std::size_t n, std::size_t columns);

// projectOut, reorthogonalise and dotProduct on a given path and count of
// threads (0: reorthThreads's count; any count gives the same bits).
void projectOutOn(const ReorthPath& path, int threads, double* w, std::size_t n, const double* Q,
                  std::size_t ldq, const std::size_t* first, const std::size_t* last, std::size_t blocks,
                  double* h);
int reorthogonaliseOn(const ReorthPath& path, int threads, double* w, std::size_t n, const double* Q,
                      std::size_t ldq, const std::size_t* first, const std::size_t* last, std::size_t blocks,
                      double normBefore, double* normAfter, double* h);
double dotProductOn(const ReorthPath& path, const double* x, const double* y, std::size_t n);
double twoNormOn(const ReorthPath& path, const double* x, std::size_t n);

}  // namespace detail
}  // namespace bandqr

#endif
