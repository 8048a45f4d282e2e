// SPDX-License-Identifier: BSD-3-Clause
//
// Tikhonov solutions of one bidiagonal problem for many damping parameters,
//
//     minimise ||B*y - b||^2 + mu_j^2*||y||^2,   j = 0 ... k-1,
//
// in one pass per mu over B, with the quantities that choose mu.
//
// Relation to the single-mu kernels.  For each mu_j the sweep runs, in one
// loop over the columns, exactly the arithmetic of
//
//     factorUpper/factorLower(n, gamma, delta, mu_j, Q, g, d);
//     rotateUpperT/rotateLowerT(n, Q, [b; 0], z);
//     substUpper(n, g, d, z, y);
//
// each rotation being applied to the right-hand side as soon as it is made
// (rotation k touches the same two entries, with the same values, as it does
// when the whole table is applied afterwards), so every y is bit for bit the
// y of that chain.  Each mu is an independent chain: several are carried side
// by side in the lanes of SIMD registers, every lane doing the scalar
// operations in the scalar order (branches become masks), and blocks of mu
// run on threads.  No result depends on the lane a mu lands in, the SIMD
// path, the number of threads or the order of the mu, but for which NaN a
// NaN is: x86 returns the first of two NaN operands, and compilers order
// the operands of a commutative operation as they like, so the sign and
// payload of a NaN may differ between builds and between lanes.
//
// Per mu the sweep also returns, with R the bidiagonal factor and y the
// solution, the operation order of each fixed in solveManyReference.cpp:
//
//   rho    ||B*y - b||, from the residual of y component by component
//          (r_i = (B*y)_i - b_i, the two products added in column order),
//          not as the damped minimum minus mu^2*||y||^2, which loses a small
//          rho; but never above ||z2||, the norm of the entries of
//          Q'*[b; 0] below R (rho^2 + mu^2*||y||^2 = ||z2||^2 exactly, and
//          the rotations give ||z2|| backward stably where y has lost its
//          digits), and ||z2|| itself at mu = 0;
//   eta    ||y||;
//   trace  t(mu) = trace(B*(B'*B + mu^2*I)^-1*B') = n - mu^2*||R^-1||_F^2;
//   dEta2  d(eta^2)/d(mu) = -4*mu*||R^-T*y||^2;
//   residualTrace
//          m - t(mu) = (m - n) + mu^2*||R^-1||_F^2, m the rows of B (n or
//          n+1), formed directly, not from t: t is close to m where GCV
//          looks, and m - t would cancel.
//
// mu^2*||R^-1||_F^2 is summed over the rows of R^-1 from the last up, with
// mu^2 folded in: e_{n-1} = (mu/g_{n-1})^2 and
// e_i = (mu/g_i)^2 + (d_i/g_i)^2*e_{i+1}.  Since R'*R = B'*B + mu^2*I, every
// |mu/g_i| <= 1 and every e_i <= 1, so nothing overflows for any mu.
// The norms are sums of squares; where one would overflow or lose digits to
// underflow, that mu's norm is summed again scaled by a power of two.
//
// Every kernel assumes valid arguments (the gateways check them): n >= 1,
// k >= 1, every mu finite and >= 0, solution indices in 0 ... k-1.  Inputs
// are only read; outputs are written in full.  Nothing is allocated: the
// caller passes a work buffer of solveManyWorkSize doubles.
#ifndef BANDQR_SOLVE_MANY_H
#define BANDQR_SOLVE_MANY_H

#include <cstddef>

namespace bandqr {

// What a sweep writes: k values per mu, and the solutions asked for.
struct SweepOutputs {
    double* rho;            // k: ||B*y - b||
    double* eta;            // k: ||y||
    double* trace;          // k: t(mu)
    double* dEta2;          // k: d(eta^2)/d(mu)
    double* residualTrace;  // k: m - t(mu); may be null
    double* Y;              // n-by-solutions, column-major; y of mu_{which[c]}
                            // in column c
};

// The threads a sweep of k values of mu at size n runs on: requested > 0
// asks for that many, 0 for the automatic choice: the cores this process may
// run on, as far as the work pays for them (about 2^18 column-mu pairs a
// thread).  Either way the work buffers of all threads together stay within
// 256 MiB, or, for at most a thread a core, within the budget of
// solveManyBudget (fewer threads than asked where they would not; one
// thread takes what its buffer needs, 3*n doubles for each lane of a batch
// and some 3*n more), and there are never more threads than batches of mu
// to share out (of 32 mu with AVX-512, 16 with AVX2; 16 with AVX-512 where
// that gives every thread a batch and more threads run), nor more than 256
// (nor more than one where the standard library has no std::thread, as in
// MinGW-w64 with the win32 thread model).
int solveManyThreads(std::ptrdiff_t n, std::ptrdiff_t k, int requested);

// The same, with the work buffer also within `bytes` (fewer threads where it
// demands); 0 if not even one thread's buffer fits.  A gateway passes what
// the machine can still give (availableMemory) less its outputs, and the
// budget of solveManyBudget for its outputs; budget 0 takes the budget of
// solveManyThreads, for outputs of no size.
int solveManyThreadsWithin(std::ptrdiff_t n, std::ptrdiff_t k, int requested, std::size_t bytes,
                           std::size_t budget = 0);

// The budget of all threads' work buffers, in bytes, for a sweep whose
// outputs take outputBytes on a machine that can still give `available`:
// the largest of 256 MiB, the outputs' size and a quarter of `available`.
// A caller that keeps its buffer from call to call keeps it up to this size.
std::size_t solveManyBudget(double outputBytes, std::size_t available);

// Doubles of work buffer that a sweep needs on that many threads, on any
// path this processor runs: 3*n for each lane of the batches that run at
// once (min(threads, batches) of them), some 3*n a thread for a mu's
// scratch, and k.
std::size_t solveManyWorkSize(std::ptrdiff_t n, std::ptrdiff_t k, int threads);

// Upper bidiagonal B, n-by-n: B(i,i) = gamma[i], B(i,i+1) = delta[i].
// Returns 0, or 1 if some of the threads could not be started: the calling
// thread then ran their blocks of mu itself, so the outputs are complete and
// the same bits (a caller that asked for a count may still refuse them).  No
// thread is left running.
int solveManyUpper(std::ptrdiff_t n,             // size of B, n >= 1
                   const double* gamma,          // in:  n
                   const double* delta,          // in:  n-1, not read when n == 1
                   const double* b,              // in:  n
                   std::ptrdiff_t k,             // number of mu, k >= 1
                   const double* mu,             // in:  k, finite, >= 0
                   std::ptrdiff_t solutions,     // columns of Y, >= 0
                   const std::ptrdiff_t* which,  // in:  solutions indices into mu
                   const SweepOutputs& out,      // out
                   int threads,                  // from solveManyThreads
                   double* work);                // scratch: solveManyWorkSize

// Lower bidiagonal B, (n+1)-by-n: B(i,i) = gamma[i], B(i+1,i) = delta[i].
int solveManyLower(std::ptrdiff_t n,     // columns of B, n >= 1
                   const double* gamma,  // in:  n
                   const double* delta,  // in:  n
                   const double* b,      // in:  n+1
                   std::ptrdiff_t k, const double* mu, std::ptrdiff_t solutions, const std::ptrdiff_t* which,
                   const SweepOutputs& out, int threads, double* work);

}  // namespace bandqr

#endif
