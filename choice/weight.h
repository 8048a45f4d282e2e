// SPDX-License-Identifier: BSD-3-Clause
//
// The adaptive weight of weighted GCV: at mu = sigma_min(B), the smallest
// singular value of B, the weight omega for which
//
//     G_omega(mu) = rho^2 / (m - nullity - omega*t(mu))^2
//
// is stationary.  dG/dmu = 0 gives, with N = rho^2, N' = dN/dmu =
// -mu^2*dEta2 and t' = dt/dmu,
//
//     omega = N'*(m - nullity) / (N'*t - 2*t'*N).
//
// With a = -mu*dEta2/2 (so N' = 2*mu*a) and t' = -2*mu*||B*M^-1||_F^2,
// M = B'*B + mu^2*I, this is
//
//     omega = (m - nullity)*mu^2*a / (t*mu^2*a + 2*(E - F)*N),
//     E - F = mu^2*||B*M^-1||_F^2 = sum_i sigma_i^2*mu^2/(sigma_i^2 + mu^2)^2,
//
// E = mu^2*trace(M^-1) and F = mu^4*trace(M^-2), both from the rows of
// R^-1 (R'*R = M, R from the rotations of [B; mu*I]) by O(n) recurrences:
// with c_i = d_i/g_i, e_i = mu^2*||row i of R^-1||^2 (the sweep's trace
// recurrence, e_{n-1} = (mu/g_{n-1})^2, e_i = (mu/g_i)^2 + c_i^2*e_{i+1}), and
// rows i < j of R^-1 meeting as X_i.X_j = (-c_i)...(-c_{j-1})*X_j.X_j,
//
//     F = sum_j e_j*(e_j + 2*P_j),  P_0 = 0,
//     P_j = r_j*(e_{j-1} + P_{j-1}),  r_j = c_{j-1}^2*e_j/e_{j-1} in [0, 1],
//
// every term bounded (P_j <= j), so nothing overflows.  rho, t and dEta2 at
// mu come from the sweep.
//
// sigma_min(B) by bisection on Sturm counts of the Golub-Kahan form of B, the
// symmetric tridiagonal matrix of zero diagonal whose off-diagonal runs
// gamma_0, delta_0, gamma_1, delta_1, ... (eigenvalues +-sigma_i, and 0 for
// a lower B), which determines the singular values to high relative
// accuracy: eight points of the bracket in flight at once (multisection in
// log sigma), the bracket narrowed to a relative width of 1e-12.  Squares
// of entries below about 1e-154 of B's largest are taken as 0.  Internal to
// the choice.
#ifndef BANDQR_CHOICE_WEIGHT_H
#define BANDQR_CHOICE_WEIGHT_H

#include <cstddef>

#include "evaluate.h"

namespace bandqr::detail {

// Doubles of work the two functions need.
std::size_t weightWorkSize(std::ptrdiff_t n);

// sigma_min of the scaled B (0 where it is below the double range).
double smallestSingularValue(const ScaledProblem& p, double* work);

// omega at mu > 0, with rho, t and dEta2 of the sweep at mu; m the rows
// counted as data.  NaN where 0/0.
double adaptiveWeight(const ScaledProblem& p, double mu, double rho, double trace, double dEta2, double m,
                      double nullity, double* work);

}  // namespace bandqr::detail

#endif
