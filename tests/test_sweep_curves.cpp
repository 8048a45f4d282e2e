// SPDX-License-Identifier: BSD-3-Clause
//
// The GCV function and the L-curve's curvature from a sweep's outputs: the
// closed-form values of a table of cases, where they are NaN, and no
// overflow where the curvature is of ordinary size though U^2 + V^2 is not.
// (The Python tests compare both with the SVD, finite differences and the
// toolbox's bits.)
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sweepCurves.h"

using namespace bandqr;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// U = -mu^3*dEta2/(2*rho^2), V = -mu*dEta2/(2*eta^2),
// kappa = 2*U*V*(1 - U - V)/(U^2 + V^2)^(3/2), G = rho^2/(m - t)^2.
struct CurveCase {
    double mu, rho, eta, dEta2, residualTrace;
    double gcv, curvature;  // exact, rounded
};
const CurveCase cases[] = {
    // U = V = 1: kappa = -2/2^(3/2) = -1/sqrt(2).
    {1.0, 1.0, 1.0, -2.0, 2.0, 0.25, -0.7071067811865475},
    // U = 1/8, V = 1/2: kappa = (3/64)/(17/64)^(3/2) = 24/(17*sqrt(17)).
    {1.0, 2.0, 1.0, -1.0, 0.5, 16.0, 0.3424032353454113},
    // U = V = 1e300: U^2 would overflow, kappa = -sqrt(2) does not.
    {1.0, 1.0, 1.0, -2e300, 1.0, 1.0, -1.4142135623730951},
    // mu = 0: U = V = 0, no curvature; m - t = 0 (a square B): no GCV value.
    {0.0, 1.0, 1.0, 0.0, 0.0, nan, nan},
};

void expectClose(double actual, double expected, const char* what, double mu)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " at mu = " << mu << ": " << actual;
    } else {
        EXPECT_NEAR(actual, expected, 4e-16 * std::fabs(expected)) << what << " at mu = " << mu;
    }
}

}  // namespace

TEST(SweepCurves, ClosedFormValuesAndWhereThereAreNone)
{
    for (const CurveCase& c : cases) {
        double gcv, curvature;
        sweepGcv(1, &c.rho, &c.residualTrace, &gcv);
        sweepCurvature(1, &c.mu, &c.rho, &c.eta, &c.dEta2, &curvature);
        expectClose(gcv, c.gcv, "gcv", c.mu);
        expectClose(curvature, c.curvature, "curvature", c.mu);
    }
}
