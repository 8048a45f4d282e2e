// The latency bound of the factor sweeps: their critical path, alone.
#ifndef BANDQR_BENCH_LATENCY_CHAIN_H
#define BANDQR_BENCH_LATENCY_CHAIN_H

#include <cmath>
#include <cstddef>

// n times the critical path of one column, as both factor sweeps have it:
// the previous column's rotation carried into this column (applyRotation's
// multiply and add), the rotation against the damping entry or delta with
// its r, then the rotation against the diagonal up to the member that the
// next column reads.  Every operation depends on the one before; there are
// no loads, stores or branches.  Both rotations take the |p| > |q| form,
// since the constants keep |t| below 1 at every step (|delta| < |mu| and
// |gamma| > sqrt(2)*|mu|).  The caller hides the constants from the
// compiler and uses the result.
inline double latencyChain(std::ptrdiff_t n, double delta, double mu, double gamma)
{
    double c = 1.0;
    double s = 0.5;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double z = s * delta + c * 0.0;
        const double t1 = -(z / mu);
        const double c1 = 1.0 / std::sqrt(t1 * t1 + 1.0);
        const double s1 = c1 * t1;
        const double r1 = c1 * mu - s1 * z;
        const double t2 = -(r1 / gamma);
        c = 1.0 / std::sqrt(t2 * t2 + 1.0);
        s = c * t2;
    }
    return c + s;
}

#endif
