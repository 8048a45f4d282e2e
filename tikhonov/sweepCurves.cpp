// SPDX-License-Identifier: BSD-3-Clause
//
// The GCV function and the L-curve's curvature of a sweep (sweepCurves.h).
#include "sweepCurves.h"

#include <cmath>
#include <limits>

namespace bandqr {

void sweepGcv(std::ptrdiff_t k, const double* rho, const double* residualTrace, double* gcv)
{
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        const double m_t = residualTrace[j];
        gcv[j] = m_t == 0.0 ? std::numeric_limits<double>::quiet_NaN()
                            : (rho[j] * rho[j]) / (m_t * m_t);
    }
}

void sweepCurvature(std::ptrdiff_t k, const double* mu, const double* rho, const double* eta,
                    const double* dEta2, double* curvature)
{
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        const double a = ((-mu[j]) * dEta2[j]) / 2.0;
        const double r = mu[j] / rho[j];
        const double U = a * (r * r);
        const double V = a / (eta[j] * eta[j]);
        const double h = std::hypot(U, V);
        curvature[j] = (((2.0 * (U / h)) * (V / h)) * ((1.0 - U) - V)) / h;
    }
}

}  // namespace bandqr
