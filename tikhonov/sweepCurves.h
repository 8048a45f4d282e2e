// SPDX-License-Identifier: BSD-3-Clause
//
// What chooses mu, from a sweep's outputs (solveMany.h), per mu:
//
//   gcv        G(mu) = rho^2 / (m - t(mu))^2, the GCV function, from rho
//              and residualTrace = m - t(mu); where m - t(mu) = 0 (a square
//              B at mu = 0, or mu^2 below the smallest double) it is NaN.
//   curvature  the curvature of the L-curve (log rho, log eta), natural
//              logarithms, positive where it bends towards the origin,
//
//                  kappa = 2*U*V*(1 - U - V) / (U^2 + V^2)^(3/2),
//                  U = -mu^3*dEta2/(2*rho^2) = d(log rho)/d(log mu),
//                  V = -mu*dEta2/(2*eta^2)   = -d(log eta)/d(log mu),
//
//              which follows from d(rho^2)/d(mu) = -mu^2*dEta2.  NaN at
//              mu = 0 (U = V = 0).
//
// The operation order is the contract (the toolbox's m-code gives the same
// bits):
//
//   gcv        (rho*rho) / (m_t*m_t)
//   curvature  a = ((-mu)*dEta2)/2;  r = mu/rho;  U = a*(r*r);
//              V = a/(eta*eta);  h = hypot(U, V);
//              kappa = (((2*(U/h))*(V/h))*((1 - U) - V))/h
//
// U and V are formed as ratios and kappa divides by h three times rather
// than by h^3, so that nothing overflows or underflows before the result
// must.  Host-free plain functions: inputs only read, outputs written in
// full, no allocation, any thread.
#ifndef BANDQR_SWEEP_CURVES_H
#define BANDQR_SWEEP_CURVES_H

#include <cstddef>

namespace bandqr {

void sweepGcv(std::ptrdiff_t k,             // number of mu, k >= 0
              const double* rho,            // in:  k, ||B*y - b||
              const double* residualTrace,  // in:  k, m - t(mu)
              double* gcv);                 // out: k

void sweepCurvature(std::ptrdiff_t k,     // number of mu, k >= 0
                    const double* mu,     // in:  k
                    const double* rho,    // in:  k, ||B*y - b||
                    const double* eta,    // in:  k, ||y||
                    const double* dEta2,  // in:  k, d(eta^2)/d(mu)
                    double* curvature);   // out: k

}  // namespace bandqr

#endif
