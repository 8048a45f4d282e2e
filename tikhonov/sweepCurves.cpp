// SPDX-License-Identifier: BSD-3-Clause
//
// The GCV function and the L-curve's curvature of a sweep (sweepCurves.h).
#include "sweepCurves.h"

#include <limits>

#include "curveFormulas.h"

namespace bandqr {

void sweepGcv(std::ptrdiff_t k, const double* rho, const double* residualTrace, double* gcv)
{
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        const double m_t = residualTrace[j];
        gcv[j] = m_t == 0.0 ? std::numeric_limits<double>::quiet_NaN() : bandqr::gcvValue(rho[j], m_t);
    }
}

void sweepCurvature(std::ptrdiff_t k, const double* mu, const double* rho, const double* eta,
                    const double* dEta2, double* curvature)
{
    for (std::ptrdiff_t j = 0; j < k; ++j) {
        double speed;
        curvature[j] = bandqr::lcurveCurvature(mu[j], rho[j], eta[j], dEta2[j], speed);
    }
}

}  // namespace bandqr
