// SPDX-License-Identifier: BSD-3-Clause
//
// bandqr: damped least squares on bidiagonal matrices by plane rotations,
// the kernels for C++, and the choice of mu with a hybrid run's steps
// (choose.h, hybridStep.h).
//
//     minimise ||B*y - b||^2 + mu^2*||y||^2,  B upper n-by-n or lower (n+1)-by-n
//
// With CMake:  find_package(bandqr REQUIRED)
//              target_link_libraries(app PRIVATE bandqr::kernels)
//
// This is the one header to include; it declares every kernel through the
// headers below.  The kernels are the MEX modules' arithmetic without the
// MEX host: the same functions, compiled once into the library.
//
// What holds for every kernel
// ---------------------------
// Arrays.   Every array is of doubles and owned by the caller.  A table Q
//           with K rotations is a K-by-2 column-major matrix: rotation k is
//           (c, s) = (Q[k], Q[K + k]).  The stacked matrix [B; mu*I] has the
//           rows of B first, then the n damping rows of mu*I (damping row i
//           is row n+i for an upper B, n+1+i for a lower one); the vectors of
//           the products are indexed like these rows.  Indices are 0-based.
// Sizes.    n is a std::ptrdiff_t.  The kernels check nothing: n and the
//           array lengths below are the caller's promise (n >= 1, and
//           n >= 0 for the lower products).  The MEX gateways are the
//           checking layer.
// Aliasing. Outputs must not overlap inputs or each other, except that a
//           product's y may be its x itself (x is read only while it is
//           copied into y, and the rotations then act on y in place).
// Threads.  Every kernel is a pure function of its arguments: no static
//           or global state, no locks.  Calls on different outputs may run
//           at the same time on any threads.
// Resources. No kernel allocates memory, does I/O or throws; each single-mu
//           kernel runs to completion on the calling thread in O(n) time.
//           The sweep kernels below take the caller's work buffer and
//           thread count, and start that many threads less one.
// Numbers.  IEEE doubles, no numerical checks: a zero divisor gives an
//           infinity or a NaN, which the arithmetic carries on.  The library
//           is compiled with floating-point contraction off (no fused
//           multiply-add), so the results are the same bits on every
//           machine, whatever flags the caller's own code is compiled with.
//           R is not normalised: its diagonal entries may be negative.
// Linkage.  C++ functions and types in namespace bandqr, C++17 library; the
//           headers below also declare the library's internals, in
//           bandqr::detail, which are not part of the interface.
//
// The damped least-squares solve for an upper B (for a lower B: factorLower,
// a table of 2n rows, b of n+1 entries, z of 2n+1 and rotateLowerT):
//
//     std::vector<double> Q(2 * (2 * n - 1)), g(n), d(n - 1), z(2 * n), y(n);
//     bandqr::factorUpper(n, gamma, delta, mu, Q.data(), g.data(), d.data());
//     std::copy(b, b + n, z.begin());                      // z = [b; zeros(n)]
//     bandqr::rotateUpperT(n, Q.data(), z.data(), z.data());  // z = Q'*z, in place
//     bandqr::substUpper(n, g.data(), d.data(), z.data(), y.data());
//     // y is the minimiser; the sum of squares of z[n..2n-1] is the minimum.
//
// The kernels
// -----------
// Factorization, Q'*[B; mu*I] = [R; 0], R upper bidiagonal n-by-n returned
// as its diagonal g and superdiagonal d (factor.h):
//
//   factorUpper(n, gamma, delta, mu, Q, g, d)
//       B upper n-by-n: B(i,i) = gamma[i] (n), B(i,i+1) = delta[i] (n-1, not
//       read when n == 1).  Writes Q (2n-1)-by-2, g (n), d (n-1).
//       Table rows: 0 on (B row 0, damping row 0); 2i-1 on (damping row i,
//       damping row i-1); 2i on (B row i, damping row i).
//   factorLower(n, gamma, delta, mu, Q, g, d)
//       B lower (n+1)-by-n: B(i,i) = gamma[i] (n), B(i+1,i) = delta[i] (n).
//       Writes Q 2n-by-2, g (n), d (n-1, not written when n == 1).
//       Table rows: 2i on (B row i, damping row i); 2i+1 on (B row i,
//       B row i+1).
//
// Products with the orthogonal factor of a table (products.h); Q' applies
// the table rows in the order stored, Q the rows in reverse, transposed:
//
//   rotateUpper(n, Q, x, y)    y = Q*x,   Q (2n-1)-by-2, x and y of 2n, n >= 1
//   rotateUpperT(n, Q, x, y)   y = Q'*x,  the same sizes
//   rotateLower(n, Q, x, y)    y = Q*x,   Q 2n-by-2, x and y of 2n+1, n >= 0
//   rotateLowerT(n, Q, x, y)   y = Q'*x,  the same sizes (n == 0: y = x)
//
// Substitution with a square bidiagonal matrix, B*y = b, no pivoting
// (subst.h):
//
//   substUpper(n, gamma, delta, b, y)  back substitution, B(i,i+1) = delta[i]
//   substLower(n, gamma, delta, b, y)  forward substitution, B(i+1,i) = delta[i]
//       gamma (n), delta (n-1, not read when n == 1), b (n), y (n), n >= 1.
#ifndef BANDQR_BANDQR_H
#define BANDQR_BANDQR_H

#include "factor.h"
#include "products.h"
#include "subst.h"

// ---------------------------------------------------------------------------
// Many mu at once (solveMany.h)
// ---------------------------------------------------------------------------
// For k values mu_j, the solutions y_j and, per mu, rho = ||B*y - b||,
// eta = ||y||, t(mu) = trace(B*(B'*B + mu^2*I)^-1*B'), d(eta^2)/d(mu) and
// m - t(mu) (m the rows of B), in one pass per mu over B:
//
//   int threads = bandqr::solveManyThreads(n, k, 0);    // 0: automatic
//   std::vector<double> work(bandqr::solveManyWorkSize(n, k, threads));
//   bandqr::SweepOutputs out{rho, eta, trace, dEta2, residualTrace, Y};
//   int status = bandqr::solveManyLower(n, gamma, delta, b, k, mu,
//                                       solutions, which, out, threads, work.data());
//
//   solveManyUpper / solveManyLower(n, gamma, delta, b, k, mu, solutions,
//                                   which, out, threads, work)
//       B as for factorUpper / factorLower; b of n (upper) or n+1 (lower)
//       entries; mu (k >= 1) finite and >= 0.  which holds `solutions`
//       0-based indices into mu (any order, repeats allowed): column c of Y
//       (n-by-solutions, column-major) receives the y of mu[which[c]].  out
//       holds five arrays of k values (residualTrace may be null) and Y (may
//       be null when solutions == 0).  Every y is bit for bit that of
//       factorX, rotateXT on [b; 0] and substUpper for the same mu, and no
//       output depends on the SIMD path, the thread count, the order of mu
//       or the solutions asked for.
//       Returns 0, or 1 if some threads could not be started: the calling
//       thread then ran their share, so the outputs are complete and the
//       same bits (no thread is left running).
//   solveManyThreads(n, k, requested)
//       The threads to use: requested > 0 (at most one per batch of 16 or
//       32 values of mu, and 256), or for 0 the cores this process may run
//       on, as far as the work pays for them; either way the buffers of all
//       threads stay within 256 MiB, or for a thread a core at most within
//       a third of the free memory (one thread takes what it needs).
//   solveManyThreadsWithin(n, k, requested, bytes, budget = 0)
//       The same, the buffer also within bytes, and beyond 256 MiB within
//       budget where one is given; 0 if one thread's is not.
//   solveManyBudget(outputBytes, available)
//       The largest of 256 MiB, outputBytes and a third of available.
//   availableMemory()   (platform.h)
//       The bytes the machine can still give this process (Linux, Windows,
//       macOS), or SIZE_MAX where the system does not say.
//   solveManyWorkSize(n, k, threads)
//       Doubles of the caller's work buffer: 3*n for each mu of the
//       batches that run at once, about 3*n more per thread, and k.
//
// Aliasing: the outputs, Y and work must not overlap the inputs or each
// other.  Threads: the kernel starts threads-1 worker threads for the call
// and joins them before it returns; the workers compute in the caller's
// floating-point environment (rounding mode, and on x86 flush-to-zero and
// denormals-are-zero), read the inputs and write their own parts of the
// outputs and of work, nothing else.  Two calls may run at the same time on
// different work buffers and outputs.  The SIMD path (AVX2, SSE2 or
// scalar) is chosen once per process, on the first call: the best this
// processor runs, or the one the environment variable BANDQR_SIMD names
// ("scalar", "sse2", "avx2") if this processor runs it.
#include "platform.h"
#include "solveMany.h"

// ---------------------------------------------------------------------------
// What chooses mu, from a sweep's outputs (sweepCurves.h)
// ---------------------------------------------------------------------------
//   sweepGcv(k, rho, residualTrace, gcv)
//       the GCV function G(mu) = rho^2/(m - t(mu))^2; NaN where m - t(mu) = 0.
//   sweepCurvature(k, mu, rho, eta, dEta2, curvature)
//       the curvature of the L-curve (log rho, log eta) in closed form from
//       dEta2, positive where it bends towards the origin; NaN at mu = 0.
//   Plain loops over k values, in an operation order fixed in sweepCurves.h.
#include "sweepCurves.h"

// ---------------------------------------------------------------------------
// Gram-Schmidt against a basis (reorthogonalise.h)
// ---------------------------------------------------------------------------
//   bandqr::dotProduct(x, y, n), bandqr::twoNorm(x, n)
//       x'*y and ||x|| in a fixed order of operations (chunks of
//       bandqr::dotChunk rows, eight partial sums each).
//   bandqr::projectOut(w, n, Q, ldq, first, last, blocks, h)
//       one classical Gram-Schmidt pass of w against the columns of Q in
//       the blocks [first[b], last[b]); h = their inner products with w.
//   bandqr::reorthogonalise(w, n, Q, ldq, first, last, blocks, normBefore,
//                           &normAfter, h)
//       one pass, and a second where the first left less than 1/sqrt(2) of
//       w's norm; returns the passes taken (0 for no columns).
//   The same bits on every SIMD path (chosen as for the sweep, BANDQR_SIMD
//   included, AVX-512 too) and with any count of threads, which long
//   vectors get.
#include "reorthogonalise.h"

#include "choose.h"
#include "hybridStep.h"

// ---------------------------------------------------------------------------
// Golub-Kahan bidiagonalisation by reverse communication (bidiagonalise.h)
// ---------------------------------------------------------------------------
//   bidiagonaliseStart(state, m, n, k, fullSteps, partial, keepU, x)
//   bidiagonaliseAdvance(state, U, V, x)
//       a run whose state is an array of bidiagonaliseStateLength(kmax)
//       doubles that the caller holds: each call takes the product asked
//       for (A'*u or A*v) in x and returns the next request, x holding the
//       new basis vector; the caller's bases are only read.
#include "bidiagonalise.h"

#endif
