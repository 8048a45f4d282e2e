// SPDX-License-Identifier: BSD-3-Clause

#include "latencyChain.h"

#include <cmath>

double latencyChain(std::ptrdiff_t n, double delta, double mu, double gamma)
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
