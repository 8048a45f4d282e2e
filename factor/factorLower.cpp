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

void factorLower(std::ptrdiff_t n, const double* gamma, const double* delta,
                 double mu, double* Q, double* g, double* d)
{
    const std::ptrdiff_t K = 2 * n;
    double* c = Q;
    double* s = Q + K;

    g[0] = gamma[0];
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double t = mu;  // damping row i's entry in column i
        makeRotation(g[i], t, c[2 * i], s[2 * i]);

        t = delta[i];  // B row i+1's entry in column i
        makeRotation(g[i], t, c[2 * i + 1], s[2 * i + 1]);

        if (i < n - 1) {
            d[i] = 0.0;
            g[i + 1] = gamma[i + 1];
            applyRotation(d[i], g[i + 1], c[2 * i + 1], s[2 * i + 1]);
        }
    }
}
