// SPDX-License-Identifier: BSD-3-Clause
//
// throughputBound's probe on AVX2 registers, compiled for that target.
#include <cstddef>

#include "lanes.h"

#if defined(BANDQR_X86_64)
#define BANDQR_LANES_TARGET BANDQR_TARGET_AVX2
#include "throughputBody.h"

using namespace bandqr;
using namespace bandqr::detail;

double throughputAvx2(std::ptrdiff_t columns, double p, double q, double g);

BANDQR_TARGET_AVX2 double throughputAvx2(std::ptrdiff_t columns, double p, double q, double g)
{
    return probeSeconds<Avx2Lanes>(columns, p, q, g);
}
#endif
