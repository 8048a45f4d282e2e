// SPDX-License-Identifier: BSD-3-Clause
//
// Golub-Kahan bidiagonalisation of A started from b, driven by reverse
// communication: the driver asks its caller for the products A'*u and A*v
// and decides and computes everything else (G. Golub and W. Kahan, 1965;
// the partial reorthogonalisation of H. Simon, 1984, in its Golub-Kahan
// form of R. M. Larsen, 1998).  The recurrence
//
//     beta1*u(1) = b,  alpha(j)*v(j)   = A'*u(j) - beta(j-1)*v(j-1),
//                      beta(j)*u(j+1) = A*v(j) - alpha(j)*u(j),
//
// gives A*V = U*B, B the lower bidiagonal (j+1)-by-j matrix of diagonal
// alpha and subdiagonal beta (gamma and delta of the lower family).
//
// Ownership.  The caller owns everything: the bases U (m rows, column
// stride m) and V (n rows, column stride n), the vector x that carries a
// product in and a new basis vector out, and the state, an array of
// bidiagonaliseStateLength(kmax) doubles (O(kmax)) that holds alpha, beta,
// the partial reorthogonalisation's bounds and the counters.  The driver
// reads U and V and never writes them: the caller stores each new vector
// (V(:,j) = x, U(:,j+1) = x) before it answers the next request.  Between
// two calls nothing lives anywhere but in the caller's arrays, so a
// failing product (an error, an interrupt) leaves nothing half-made.
//
// A run:
//   kmax = bidiagonaliseSteps(m, n, k)      the most steps (for the bases)
//   ask  = bidiagonaliseStart(state, ...)   x: b on entry, u(1) on return
//   while ask != bidiagonaliseDone:
//       store x (ask = bidiagonaliseTimesT: x = u(j), first step or after
//       U(:,j) = x; ask = bidiagonaliseTimes: x = v(j), V(:,j) = x)
//       x = A'*x or A*x
//       ask = bidiagonaliseAdvance(state, U, V, x)
// A step j is done when the answer to A*v(j) comes back with a new u(j+1)
// in x (bidiagonaliseStepsDone tells); the caller may then end the run by
// its own rule (bidiagonaliseStopByRule) instead of answering.
//
// Reorthogonalisation (reorth/reorthogonalise.h does each pass):
//   fullSteps  steps j <= fullSteps orthogonalise each new vector against
//              all earlier ones of its basis (classical Gram-Schmidt, a
//              second pass where the first removed more than 1 - 1/sqrt(2)
//              of it): 0 for none, Inf for every step;
//   partial    the other steps run Simon's partial reorthogonalisation: the
//              omega-recurrences bound, at O(j) a step, |u(j+1)'*u(i)| and
//              |v(j)'*v(i)|; where a bound passes sqrt(eps) the vector is
//              orthogonalised against the earlier vectors whose bound passes
//              eps^(3/4), and so is the next vector of the other basis.  The
//              bounds are kept from the first step on: with nu(i) >=
//              |v(j)'*v(i)|, omega(i) >= |u(j+1)'*u(i)|, omegaOld, nuOld
//              those of u(j) and v(j-1):
//                alpha(j)*nu(i)   = alpha(i)*omegaOld(i) + beta(i)*omegaOld(i+1)
//                                   + beta(j-1)*nuOld(i) + 2*eps*normA,  i < j,
//                beta(j)*omega(i) = alpha(i)*nu(i) + beta(i-1)*nu(i-1)
//                                   + alpha(j)*omegaOld(i) + 2*eps*normA, i <= j,
//              0 for a vector's product with itself, normA = max(alpha(i),
//              hypot(alpha(i), beta(i))) <= ||A||.  A full pass leaves
//              sqrt(rows)*eps*(norm before)/(norm after); a partial one
//              that plus sqrt(eps) times the norm of the bounds it removed.
//
// Breakdown: a step ends the run when alpha(j) or beta(j) <= max(m,n)*eps*
// ||B||_F (the Frobenius norm of all alphas and betas so far, the tested one
// included, accumulated by hypot; alpha(1) is judged again once beta(1) is
// known).  A negligible alpha(j) leaves j-1 steps; a negligible beta(j)
// leaves j steps, beta(j) = 0 and x a unit vector orthogonal to U(:,1:j)
// (zero where j = m, or where U is not kept): the completion of U.  b = 0
// gives no step.  Nothing is divided by a negligible coefficient.
//
// Real data only; the arithmetic is ours throughout (no BLAS), without
// contraction, so that every host gives the same bits from the same
// products.
#ifndef BANDQR_BIDIAGONALISE_H
#define BANDQR_BIDIAGONALISE_H

#include <cstddef>

namespace bandqr {

// What the driver asks for next.
constexpr int bidiagonaliseDone = 0;
constexpr int bidiagonaliseTimesT = 1;  // x <- A'*x, x = u(j), m entries in, n out
constexpr int bidiagonaliseTimes = 2;   // x <- A*x, x = v(j), n entries in, m out

// Why a run ended (bidiagonaliseStop).
constexpr int bidiagonaliseStopK = 0;      // the k steps asked for
constexpr int bidiagonaliseStopSize = 1;   // min(m, n) steps, fewer than k
constexpr int bidiagonaliseStopAlpha = 2;  // a negligible alpha
constexpr int bidiagonaliseStopBeta = 3;   // a negligible beta
constexpr int bidiagonaliseStopB = 4;      // b = 0
constexpr int bidiagonaliseStopRule = 5;   // the caller's rule

// The most steps of a run of k steps (k >= 1, Inf allowed) with an m-by-n A:
// min(k, m, n), and for k = Inf as many as bases V (n-by-k) and U
// (m-by-(k+1)) of at most 2^27 doubles (1 GiB) hold.
std::size_t bidiagonaliseSteps(std::size_t m, std::size_t n, double k);

// The most steps whose bases V (n-by-k) and U (m-by-(k+1)) take at most
// 2^27 doubles, at least 1: max(1, floor((2^27 - m)/(m + n))).
std::size_t bidiagonaliseBudget(std::size_t m, std::size_t n);

// The length of the state of a run of at most kmax steps.
std::size_t bidiagonaliseStateLength(std::size_t kmax);

// Starts a run: writes the state (stateLength doubles, at least
// bidiagonaliseStateLength(bidiagonaliseSteps(m, n, k))), and turns x
// (m entries: b on entry) into u(1) = b/||b|| (zero where b = 0).
//   fullSteps  the steps orthogonalised in full (0, a count or Inf)
//   partial    whether the others run the partial reorthogonalisation
//   keepU      whether the caller keeps every column of U; if not (only
//              without reorthogonalisation), U holds the current u alone
// Returns bidiagonaliseTimesT, or bidiagonaliseDone where b = 0.
int bidiagonaliseStart(double* state, std::size_t m, std::size_t n, double k, double fullSteps, bool partial,
                       bool keepU, double* x);

// Takes the product asked for in x and returns the next request, x then
// holding the new vector (v(j) for bidiagonaliseTimes; u(j+1), or the
// completion of U, when a step is done), or nothing of use where the run
// ended on a negligible alpha.
//   U  m rows: columns 1..j read (column 1 alone where U is not kept)
//   V  n rows: columns 1..j-1 read
// bidiagonaliseColumnsRead gives the counts.
int bidiagonaliseAdvance(double* state, const double* U, const double* V, double* x);

// The caller's rule ends the run after a step: stop 'rule' unless the run
// had ended otherwise.
void bidiagonaliseStopByRule(double* state);

// Whether a state (length doubles) is one this driver wrote for an m-by-n
// A: its sizes, counters and phase in range, so that no index taken from it
// leaves its arrays.  The values of alpha, beta and the bounds are not
// judged.
bool bidiagonaliseStateOk(const double* state, std::size_t length);

// Read from a state that passed bidiagonaliseStateOk:
std::size_t bidiagonaliseRows(const double* state);       // m
std::size_t bidiagonaliseColumns(const double* state);    // n
std::size_t bidiagonaliseMostSteps(const double* state);  // kmax
int bidiagonaliseRequest(const double* state);            // the pending request
std::size_t bidiagonaliseStepsDone(const double* state);  // j steps done
void bidiagonaliseColumnsRead(const double* state, std::size_t* uColumns, std::size_t* vColumns);
const double* bidiagonaliseAlpha(const double* state);      // alpha(1..steps)
const double* bidiagonaliseBeta(const double* state);       // beta(1..steps)
double bidiagonaliseBeta1(const double* state);             // ||b||
int bidiagonaliseStop(const double* state);                 // why it ended (bidiagonaliseStop...)
double bidiagonaliseNegligible(const double* state);        // the coefficient that ended it, else NaN
double bidiagonaliseThreshold(const double* state);         // max(m,n)*eps*||B||_F
double bidiagonaliseInnerProducts(const double* state);     // of the reorthogonalisation, each pass
double bidiagonaliseReorthogonalised(const double* state);  // vectors the partial one orthogonalised

}  // namespace bandqr

#endif
