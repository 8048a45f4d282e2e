// SPDX-License-Identifier: BSD-3-Clause
//
// A bidiagonal matrix as Golub-Kahan bidiagonalisation produces it, for
// benchmarks on realistic data.
#ifndef BANDQR_BENCH_GOLUB_KAHAN_H
#define BANDQR_BENCH_GOLUB_KAHAN_H

#include <cstddef>
#include <vector>

// k steps of Golub-Kahan (Lanczos) bidiagonalisation of a fixed sparse
// m-by-m blur matrix A, started from a fixed vector b:
//
//     beta[0]*u_0 = b,                 alpha[0]*v_0 = A'*u_0,
//     beta[i+1]*u_{i+1} = A*v_i - alpha[i]*u_i,
//     alpha[i+1]*v_{i+1} = A'*u_{i+1} - beta[i+1]*v_i,
//
// without reorthogonalisation, so k may exceed m.  The (k+1)-by-k lower
// bidiagonal B_k with A*V_k = U_{k+1}*B_k has the diagonal alpha[0..k-1],
// returned in gamma, and the subdiagonal beta[1..k], returned in delta.
void golubKahan(std::ptrdiff_t k,             // steps
                std::ptrdiff_t m,             // size of A
                std::vector<double>& gamma,   // out: k
                std::vector<double>& delta);  // out: k

#endif
