// SPDX-License-Identifier: BSD-3-Clause
//
// Damped bidiagonal QR: [B; mu*I] = Q*[R; 0] by a fixed sequence of plane
// rotations, R upper bidiagonal n-by-n.
//
// The kernels assume valid arguments (n >= 1, arrays of the sizes below); the
// gateways check them.  All arrays are column-major doubles owned by the
// caller.  The table Q is K-by-2: row k holds rotation k as (c_k, s_k), c_k at
// Q[k] and s_k at Q[K + k], exactly as makeRotation returned it.  R is
// returned as its diagonal g and superdiagonal d, with the signs the rotations
// leave (not normalised); in exact arithmetic R'*R = B'*B + mu^2*I.
#ifndef BANDQR_FACTOR_H
#define BANDQR_FACTOR_H

#include <cstddef>

namespace bandqr {

// Upper bidiagonal B, n-by-n: B(i,i) = gamma[i], B(i,i+1) = delta[i].
// Stacked rows: B rows 0..n-1, damping row i at n+i.  K = 2n-1 rotations:
//   row 0      acts on (B row 0, damping row 0),
//   row 2i-1   on (damping row i, damping row i-1), removing the fill-in,
//   row 2i     on (B row i, damping row i).
void factorUpper(std::ptrdiff_t n,     // size of B, n >= 1
                 const double* gamma,  // in:  n
                 const double* delta,  // in:  n-1, not read when n == 1
                 double mu,            // damping
                 double* Q,            // out: (2n-1)-by-2 table
                 double* g,            // out: n, diagonal of R
                 double* d);           // out: n-1, superdiagonal of R

// Lower bidiagonal B, (n+1)-by-n: B(i,i) = gamma[i], B(i+1,i) = delta[i].
// Stacked rows: B rows 0..n, damping row i at n+1+i.  K = 2n rotations:
//   row 2i     acts on (B row i, damping row i),
//   row 2i+1   on (B row i, B row i+1).
void factorLower(std::ptrdiff_t n,     // columns of B, n >= 1
                 const double* gamma,  // in:  n
                 const double* delta,  // in:  n
                 double mu,            // damping
                 double* Q,            // out: 2n-by-2 table
                 double* g,            // out: n, diagonal of R
                 double* d);           // out: n-1, not touched when n == 1

}  // namespace bandqr

#endif
