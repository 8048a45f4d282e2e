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

void factorUpper(std::ptrdiff_t n, const double* gamma, const double* delta,
                 double mu, double* Q, double* g, double* d)
{
    const std::ptrdiff_t K = 2 * n - 1;
    double* c = Q;
    double* s = Q + K;

    g[0] = gamma[0];
    double t = mu;  // damping row's entry in the current column
    makeRotation(g[0], t, c[0], s[0]);

    for (std::ptrdiff_t i = 1; i < n; ++i) {
        // Column i of rotation 2i-2 on (B row i-1, damping row i-1).
        d[i - 1] = delta[i - 1];
        double z = 0.0;  // fill-in of damping row i-1 in column i
        applyRotation(d[i - 1], z, c[2 * i - 2], s[2 * i - 2]);

        // Damping row i starts from mu; fold the fill-in into it.
        t = mu;
        makeRotation(t, z, c[2 * i - 1], s[2 * i - 1]);

        // Annihilate damping row i against the diagonal.
        g[i] = gamma[i];
        makeRotation(g[i], t, c[2 * i], s[2 * i]);
    }
}
