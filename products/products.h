// SPDX-License-Identifier: BSD-3-Clause
//
// Products with the orthogonal factor of a rotation table:
//   y = Q'*x applies the table rows 0, 1, ..., K-1 as stored, in the order the
//            factorization generated them;
//   y = Q*x  applies rows K-1, ..., 1, 0 transposed, as (c_k, -s_k).
// So for a table from factorUpper/factorLower, Q'*[B; mu*I] = [R; 0] and each
// product undoes the other to within rounding.
//
// The kernels assume valid arguments; the gateways check them.  x is read
// only while it is copied into y, so y may be the same array as x.  The
// table is never written, and every row is applied with the full formula.
#ifndef BANDQR_PRODUCTS_H
#define BANDQR_PRODUCTS_H

#include <cstddef>

namespace bandqr {

// Upper table, (2n-1)-by-2; x and y of length 2n, position n+i being damping
// row i.  n >= 1.
void rotateUpper(std::ptrdiff_t n,  // size of B
                 const double* Q,   // in:  (2n-1)-by-2 table
                 const double* x,   // in:  2n
                 double* y);        // out: 2n, Q*x
void rotateUpperT(std::ptrdiff_t n,
                  const double* Q,  // in:  (2n-1)-by-2 table
                  const double* x,  // in:  2n
                  double* y);       // out: 2n, Q'*x

// Lower table, 2n-by-2; x and y of length 2n+1, position n+1+i being damping
// row i.  n >= 0; for n == 0 only the copy runs.
void rotateLower(std::ptrdiff_t n,  // columns of B
                 const double* Q,   // in:  2n-by-2 table
                 const double* x,   // in:  2n+1
                 double* y);        // out: 2n+1, Q*x
void rotateLowerT(std::ptrdiff_t n,
                  const double* Q,  // in:  2n-by-2 table
                  const double* x,  // in:  2n+1
                  double* y);       // out: 2n+1, Q'*x

}  // namespace bandqr

#endif
