// SPDX-License-Identifier: BSD-3-Clause
//
// factorUpper: one sweep down the diagonal of [B; mu*I], B upper bidiagonal.
//
// After column j the stacked matrix, with every rotation applied to whole
// rows, holds R's rows 0..j-1, R(j,j) = g[j], zero damping rows 0..j-1, and a
// damping row j that is zero but for the fill-in s_2j*delta[j] in column j+1.
// The column-(j+1) part of rotation 2j is deferred to the next step, where it
// yields d[j] = R(j,j+1) and that fill-in z at once.  Rotation 2i-1 touches
// only column i, since both of its rows are zero beyond it.
#include "factor.h"

#include "rotation.h"

namespace bandqr {
using namespace detail;

void factorUpper(std::ptrdiff_t n, const double* gamma, const double* delta, double mu, double* Q, double* g,
                 double* d)
{
    const std::ptrdiff_t K = 2 * n - 1;
    // The rotation just made, (c, s); kept in registers for the next column
    // and stored in its table row as it is made.
    double c;
    double s;

    double r = gamma[0];
    double t = mu;  // damping row's entry in the current column
    makeRotationInline(r, t, c, s);
    Q[0] = c;
    Q[K] = s;
    g[0] = r;

    for (std::ptrdiff_t i = 1; i < n; ++i) {
        // Column i of rotation 2i-2 on (B row i-1, damping row i-1).
        double superdiagonal = delta[i - 1];
        double z = 0.0;  // fill-in of damping row i-1 in column i
        applyRotationInline(superdiagonal, z, c, s);
        d[i - 1] = superdiagonal;

        // Damping row i starts from mu; fold the fill-in into it.
        t = mu;
        makeRotationInline(t, z, c, s);
        Q[2 * i - 1] = c;
        Q[K + 2 * i - 1] = s;

        // Annihilate damping row i against the diagonal.
        r = gamma[i];
        makeRotationInline(r, t, c, s);
        Q[2 * i] = c;
        Q[K + 2 * i] = s;
        g[i] = r;
    }
}

}  // namespace bandqr
