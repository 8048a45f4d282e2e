// SPDX-License-Identifier: BSD-3-Clause
//
// throughputBound's probe on AVX-512 registers, compiled for that target.
#include <cstddef>

#include "lanes.h"

#if defined(BANDQR_HAS_AVX512)
// As in tikhonov/pathAvx512.cpp: gcc flags its own intrinsics' undefined
// starting values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define BANDQR_LANES_TARGET BANDQR_TARGET_AVX512
#include "throughputBody.h"

using namespace bandqr;
using namespace bandqr::detail;

double throughputAvx512(std::ptrdiff_t columns, double p, double q, double g);

BANDQR_TARGET_AVX512 double throughputAvx512(std::ptrdiff_t columns, double p, double q, double g)
{
    return probeSeconds<Avx512Lanes>(columns, p, q, g);
}
#endif
