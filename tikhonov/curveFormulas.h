// SPDX-License-Identifier: BSD-3-Clause
//
// The formulas that choose mu, written once: the GCV function and its
// denominator, the L-curve's slope and curvature, per mu from a sweep's
// outputs (solveMany.h).  The sweep's curves (sweepCurves.h), the choice's
// values (choice/evaluate.cpp, its branch and bound in choice/gridSearch.cpp)
// and a hybrid step's G and stopping rule (choice/hybridStep.cpp) all call
// these, so that each quantity has the same bits wherever it is formed.
//
//   denominator  m - nullity - w*t(mu), with mB the rows of B, formed as
//                ((m - w*mB) - nullity) + w*(mB - t(mu)) from the sweep's
//                residualTrace = mB - t(mu), without the cancellation of
//                m - t near t = m.  w = 1 and m = mB, nullity 0 give the
//                sweep's own residualTrace.
//   G            rho^2 / denominator^2, formed as (rho*rho)/(d*d); the
//                callers say where it is not determined (a denominator
//                that is zero or not positive: NaN).
//   slope        U = d(log rho)/d(log mu) = -mu^3*dEta2/(2*rho^2), formed as
//                a = ((-mu)*dEta2)/2; r = mu/rho; U = a*(r*r).
//   curvature    of (log rho, log eta), natural logarithms, positive where
//                the curve bends towards the origin:
//
//                    kappa = 2*U*V*(1 - U - V) / (U^2 + V^2)^(3/2),
//                    V = -mu*dEta2/(2*eta^2) = -d(log eta)/d(log mu),
//
//                from d(rho^2)/d(mu) = -mu^2*dEta2; formed as V = a/(eta*eta),
//                h = hypot(U, V) (the curve's speed in log mu),
//                kappa = (((2*(U/h))*(V/h))*((1 - U) - V))/h.  NaN at mu = 0
//                (U = V = 0).
//
// U and V are ratios and kappa divides by h three times rather than by h^3,
// so that nothing overflows or underflows before the result must.  The
// operation order above is the contract: the toolbox's m-code of the same
// formulas gives the same bits.
#ifndef BANDQR_CURVE_FORMULAS_H
#define BANDQR_CURVE_FORMULAS_H

// Contraction off in the source too, as in rotation.h.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma fp_contract(off)
#elif defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#include <cmath>

namespace bandqr {

// m - nullity - w*t: rows m counted as data, weight w, the rows mB of B,
// the null-space component's degrees of freedom, residualTrace = mB - t.
inline double gcvDenominator(double rows, double weight, double rowsOfB, double nullity, double residualTrace)
{
    return ((rows - weight * rowsOfB) - nullity) + weight * residualTrace;
}

// G = rho^2/denominator^2.
inline double gcvValue(double rho, double denominator)
{
    return (rho * rho) / (denominator * denominator);
}

// U = d(log rho)/d(log mu) = -mu^3*dEta2/(2*rho^2).
inline double lcurveSlope(double mu, double rho, double dEta2)
{
    const double a = ((-mu) * dEta2) / 2.0;
    const double r = mu / rho;
    return a * (r * r);
}

// The curvature of (log rho, log eta) at mu; speed = hypot(U, V).
inline double lcurveCurvature(double mu, double rho, double eta, double dEta2, double& speed)
{
    const double a = ((-mu) * dEta2) / 2.0;
    const double r = mu / rho;
    const double U = a * (r * r);
    const double V = a / (eta * eta);
    const double h = std::hypot(U, V);
    speed = h;
    return (((2.0 * (U / h)) * (V / h)) * ((1.0 - U) - V)) / h;
}

}  // namespace bandqr

#endif
