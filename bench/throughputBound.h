// SPDX-License-Identifier: BSD-3-Clause
//
// The throughput bound of the many-mu sweep: what its divisions and square
// roots cost when nothing waits for anything.
#ifndef BANDQR_BENCH_THROUGHPUT_BOUND_H
#define BANDQR_BENCH_THROUGHPUT_BOUND_H

#include <cstddef>

// Seconds for `columns` columns of the divisions and square roots that the
// sweep performs per column and mu on the named SIMD path ("scalar",
// "sse2", "avx2", "avx512"), on lanes*columns independent lanes, nothing else: per
// column and mu,
//   the two rotations: the ratio t, then 1/sqrt(t*t + 1), twice
//                      (4 divisions, 2 square roots);
//   the back substitution's division, and the reciprocal 1/g of the trace
//   and of w = R^-T*y (2 divisions).
// The operands stay between 0.5 and 2, as the rotations' do.  lanes
// receives the number of mu per column.  Returns -1 for an unknown path.
double throughputBound(const char* path, std::ptrdiff_t columns, std::ptrdiff_t* lanes);

#endif
