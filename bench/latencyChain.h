// SPDX-License-Identifier: BSD-3-Clause
//
// The latency bound of the factor sweeps: their critical path, alone.
#ifndef BANDQR_BENCH_LATENCY_CHAIN_H
#define BANDQR_BENCH_LATENCY_CHAIN_H

#include <cstddef>

// n times the critical path of one column, as both factor sweeps have it:
// the previous column's rotation carried into this column (applyRotation's
// multiply and add), the rotation against the damping entry or delta with
// its r, then the rotation against the diagonal up to the member that the
// next column reads.  Every operation depends on the one before; there are
// no loads, stores or branches.  Both rotations take the |p| > |q| form,
// since the constants keep |t| below 1 at every step (|delta| < |mu| and
// |gamma| > sqrt(2)*|mu|).  The caller hides the constants from the
// compiler and uses the result.  Defined in its own file, so that every
// caller runs the same machine code.
double latencyChain(std::ptrdiff_t n, double delta, double mu, double gamma);

#endif
