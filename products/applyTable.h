// SPDX-License-Identifier: BSD-3-Clause
//
// A rotation table applied to a vector, as Q'*x (the rows in the order
// stored) or Q*x (in reverse, each transposed): the one pass over the table
// that all four product kernels make, over either of the two table layouts.
//
// A layout maps table row k to the ordered pair of vector positions
// (first, second) on which the factorization generated rotation k.  Q' applies
// the rows forwards as stored; Q applies them backwards with s negated (an
// exact sign change: the table itself is never written).
#ifndef BANDQR_APPLY_TABLE_H
#define BANDQR_APPLY_TABLE_H

#include <cstddef>

#include "rotation.h"

namespace bandqr::detail {

struct RowPair {
    std::ptrdiff_t first;
    std::ptrdiff_t second;
};

// Upper layout, vector length 2n: row 0 on (0, n), row 2i-1 on (n+i, n+i-1),
// row 2i on (i, n+i).
inline RowPair upperPair(std::ptrdiff_t n, std::ptrdiff_t k)
{
    const std::ptrdiff_t i = (k + 1) / 2;
    if (k % 2 == 1) {
        return {n + i, n + i - 1};
    }
    return {i, n + i};
}

// Lower layout, vector length 2n+1: row 2i on (i, n+1+i), row 2i+1 on
// (i, i+1).
inline RowPair lowerPair(std::ptrdiff_t n, std::ptrdiff_t k)
{
    const std::ptrdiff_t i = k / 2;
    if (k % 2 == 1) {
        return {i, i + 1};
    }
    return {i, n + 1 + i};
}

// y <- x, then y <- Q'*y with the K-row table Q of the given layout.
template <class Layout>
void applyTableT(std::ptrdiff_t n, std::ptrdiff_t K, std::ptrdiff_t length, const double* Q, const double* x,
                 double* y, Layout pairOf)
{
    for (std::ptrdiff_t j = 0; j < length; ++j) {
        y[j] = x[j];
    }
    for (std::ptrdiff_t k = 0; k < K; ++k) {
        const RowPair p = pairOf(n, k);
        applyRotationInline(y[p.first], y[p.second], Q[k], Q[K + k]);
    }
}

// y <- x, then y <- Q*y: the rows in reverse order, each transposed.
template <class Layout>
void applyTable(std::ptrdiff_t n, std::ptrdiff_t K, std::ptrdiff_t length, const double* Q, const double* x,
                double* y, Layout pairOf)
{
    for (std::ptrdiff_t j = 0; j < length; ++j) {
        y[j] = x[j];
    }
    for (std::ptrdiff_t k = K - 1; k >= 0; --k) {
        const RowPair p = pairOf(n, k);
        applyRotationInline(y[p.first], y[p.second], Q[k], -Q[K + k]);
    }
}

}  // namespace bandqr::detail

#endif
