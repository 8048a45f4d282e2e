// SPDX-License-Identifier: BSD-3-Clause
//
// Classical Gram-Schmidt against columns of a basis, in a fixed order of
// operations, for the Golub-Kahan bases.
//
// The columns are given as blocks [first[b], last[b]) of Q (n rows, column
// stride ldq), in order; S below is their union, h has one entry per column
// of S in that order.  One pass is
//
//     h = Q_S' * w,   w <- w - Q_S * h,
//
// both from the w on entry (classical, not modified, Gram-Schmidt: the
// inner products are independent, and Q is read twice a pass, not once a
// column).
//
// The order, which every path (scalar, SIMD, threads) keeps, so that the
// bits depend on neither:
//   - an inner product x'*y of length n: the rows split into chunks of
//     dotChunk rows from the first; within a chunk, eight partial sums, p_l
//     accumulating x(i)*y(i) for the rows i = l (mod 8) of the chunk in
//     ascending i (p_l = 0 before); the chunk's sum is
//     ((p0 + p1) + (p2 + p3)) + ((p4 + p5) + (p6 + p7)); the chunks' sums
//     are added in ascending order, from the first chunk's.
//   - the update, row by row: t = Q(i,c1)*h1, t = t + Q(i,c)*h_c for the
//     later columns c of S in order, w(i) = w(i) - t.
//
// Contraction off: each product is rounded before it is added.
//
// projectOut and reorthogonalise need 2k words of memory (the columns of S
// listed, and their sums of a chunk) and throw std::bad_alloc where it is
// not to be had, before they change w or h.  On long vectors they run on
// several threads (any count gives the same bits).
#ifndef BANDQR_REORTHOGONALISE_H
#define BANDQR_REORTHOGONALISE_H

#include <cstddef>

namespace bandqr {

// Rows of one chunk of an inner product (a multiple of 8).
constexpr std::size_t dotChunk = 4096;

// x'*y in the order above.
double dotProduct(const double* x, const double* y, std::size_t n);

// sqrt(x'*x), x'*x in the order above; where that sum over- or underflows
// (outside [2^-900, DBL_MAX], 0 included), x is scaled by a power of two
// first.  A NaN in x gives a NaN, else an infinity gives infinity.
double twoNorm(const double* x, std::size_t n);

// One classical Gram-Schmidt pass of w against the columns S of Q; h (one
// entry per column of S) receives Q_S' * w.
void projectOut(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                const std::size_t* last, std::size_t blocks, double* h);

// w orthogonalised against the columns S of Q: one pass, and a second where
// the first left less than 1/sqrt(2) of w's norm ("twice is enough").
// normBefore is w's norm on entry (twoNorm, which the caller has), and
// *normAfter receives the norm of the result.  Returns the passes taken: 0
// where S is empty (w untouched, *normAfter = normBefore), else 1 or 2.
int reorthogonalise(double* w, std::size_t n, const double* Q, std::size_t ldq, const std::size_t* first,
                    const std::size_t* last, std::size_t blocks, double normBefore, double* normAfter,
                    double* h);

}  // namespace bandqr

#endif
