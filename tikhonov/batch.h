// SPDX-License-Identifier: BSD-3-Clause
//
// One batch of the sweep: up to `lanes` values of mu carried together through
// the three passes over the columns, and the SIMD paths that run it.
//
//   forward   the factorization of [B; mu*I] with each rotation applied to
//             [b; 0] as it is made; stores R (g, d) and the first n entries
//             z of Q'*[b; 0], and sums the squares of the others, z2, as
//             each becomes final: ||z2||^2 = rho^2 + mu^2*eta^2, the damped
//             minimum;
//   backward  y = R^-1*z by back substitution, the residual B*y - b, the sums
//             of squares of y and of the residual, and mu^2*||R^-1||_F^2 by
//             rows from the last up; y replaces z, 1/g replaces g;
//   w         w = R^-T*y by forward substitution and its sum of squares.
//
// A sweep over the columns runs, in one loop, the w pass of one batch and
// the forward pass of the next on the same buffer (the w pass a step
// ahead): the rotations wait on the divider and the square-root unit, the
// w pass on memory, and so they overlap.  A sweep may also run the
// backward pass of a batch on a buffer of its own.
//
// The buffer holds, for each column i, a block of 3*lanes doubles: lane l's
// g (then 1/g) at [l], d = R(i,i+1) at [lanes + l], z (then y) at
// [2*lanes + l].  A path may run a batch on fewer lanes than it holds: the
// caller pads with copies of a real mu and ignores those lanes.
#ifndef BANDQR_BATCH_H
#define BANDQR_BATCH_H

// Contraction off in the source too, as in rotation.h.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cstddef>

// Whether this compiler builds the AVX-512F path: gcc 5, clang 4, Visual
// Studio 2017 15.3 and later, on x86-64; elsewhere the other paths serve.
#if (defined(__x86_64__) || defined(_M_X64)) &&                                                              \
    ((defined(_MSC_VER) && !defined(__clang__) && _MSC_VER >= 1911) ||                                       \
     (defined(__clang__) && __clang_major__ >= 4) ||                                                         \
     (defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 5))
#define BANDQR_HAS_AVX512 1
#endif

namespace bandqr::detail {

// The most lanes any path carries in one batch (the AVX-512 path's 32).
constexpr std::ptrdiff_t maxBatchLanes = 32;

struct BatchTask {
    bool lower;  // B lower (n+1)-by-n, else upper n-by-n
    std::ptrdiff_t n;
    const double* gamma;      // n
    const double* delta;      // n-1 (upper) or n (lower)
    const double* b;          // n or n+1
    const double* mu;         // lanes values
    double* const* solution;  // lanes: where lane l's y goes (n doubles), or null
    double* buffer;           // 3*n*lanes doubles, see above
    // Out, lanes values each: the sums of squares of the residual, of y, of
    // w and of z2, and mu^2*||R^-1||_F^2.
    double* residual2;
    double* solution2;
    double* w2;
    double* dampedTrace;
    double* minimum2;
};

// A SIMD path: how many lanes it carries, and its sweep over the columns:
// the w pass of `w`, the forward pass of `f` and the backward pass of `b`,
// any of them null; `w` and `f` share a buffer.
struct SweepPath {
    const char* name;  // "scalar", "sse2", "avx2", "avx512"
    std::ptrdiff_t lanes;
    void (*sweep)(const BatchTask* w, const BatchTask* f, const BatchTask* b);
    // The vector paths' measure of the divider: `rounds` square roots and
    // divisions on each lane of eight registers, each register a chain of
    // its own (so the time is their throughput); returns a lane's value,
    // for the caller to keep.  Null for the scalar paths.
    double (*dividerProbe)(int rounds);
    // The same lanes in fewer registers in flight, or null: for sweeps with
    // too few mu to give every thread a batch of `lanes` (solveMany.cpp).
    const SweepPath* narrower;
};

extern const SweepPath scalarPath;
// One mu alone, in plain doubles: the same bits as every path, for a mu
// that must run again (finishDerivative).
extern const SweepPath oneLanePath;
#if defined(__x86_64__) || defined(_M_X64)
extern const SweepPath sse2Path;
extern const SweepPath avx2Path;
#endif
#if defined(BANDQR_HAS_AVX512)
extern const SweepPath avx512Path;
#endif

// The path of this process: measuredPath(), unless the environment variable
// BANDQR_SIMD names another this processor runs ("scalar", "sse2", "avx2",
// "avx512").  Decided on the first call, once.
const SweepPath& sweepPath();

// The widest path this processor runs, but AVX-512 only where its divider
// takes eight lanes at well under twice the cost of four (measured once, at
// the first call: see dispatch.cpp); AVX2 where it does not.
const SweepPath& measuredPath();

// Every path this processor can run, widest last; for tests and benchmarks.
int availablePaths(const SweepPath* paths[], int capacity);

}  // namespace bandqr::detail

#endif
