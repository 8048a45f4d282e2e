// SPDX-License-Identifier: BSD-3-Clause
//
// factorLower: one sweep down the diagonal of [B; mu*I], B lower bidiagonal
// (n+1)-by-n.
//
// Column i first meets its damping row (rotation 2i), then the subdiagonal
// entry delta[i] of B row i+1 (rotation 2i+1).  Rotation 2i+1 is carried into
// column i+1 at once, where B row i holds 0 and B row i+1 holds gamma[i+1]:
// it gives d[i] = R(i,i+1) and the new diagonal entry that column i+1 starts
// from.  Unlike the upper sweep there is no fill-in in the damping rows.
#include "factor.h"

#include "rotation.h"

namespace bandqr {
using namespace detail;

void factorLower(std::ptrdiff_t n, const double* gamma, const double* delta, double mu, double* Q, double* g,
                 double* d)
{
    const std::ptrdiff_t K = 2 * n;
    // The rotation just made, (c, s), and the diagonal entry the column
    // works on, kept in registers and stored as they are made.
    double c;
    double s;
    double r = gamma[0];

    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double t = mu;  // damping row i's entry in column i
        makeRotationInline(r, t, c, s);
        Q[2 * i] = c;
        Q[K + 2 * i] = s;

        t = delta[i];  // B row i+1's entry in column i
        makeRotationInline(r, t, c, s);
        Q[2 * i + 1] = c;
        Q[K + 2 * i + 1] = s;
        g[i] = r;

        if (i < n - 1) {
            double superdiagonal = 0.0;
            r = gamma[i + 1];
            applyRotationInline(superdiagonal, r, c, s);
            d[i] = superdiagonal;
        }
    }
}

}  // namespace bandqr
