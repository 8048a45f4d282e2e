// SPDX-License-Identifier: BSD-3-Clause
//
// throughputBound for the paths of the baseline target; the AVX2 and AVX-512
// ones are in throughputAvx2.cpp and throughputAvx512.cpp.
#include <cstring>

#include "lanes.h"
#include "throughputBody.h"
#include "throughputBound.h"

using namespace bandqr;
using namespace bandqr::detail;

double throughputAvx2(std::ptrdiff_t columns, double p, double q, double g);
double throughputAvx512(std::ptrdiff_t columns, double p, double q, double g);

namespace {
// Operands hidden from the compiler: the ratios' operands and the diagonal.
volatile double operands[3] = {1.3, 0.9, 0.8};
}  // namespace

double throughputBound(const char* path, std::ptrdiff_t columns, std::ptrdiff_t* lanes)
{
    const double p = operands[0], q = operands[1], g = operands[2];
    if (std::strcmp(path, "scalar") == 0) {
        *lanes = probeRegisters * ScalarLanes::width;
        return probeSeconds<ScalarLanes>(columns, p, q, g);
    }
#if defined(BANDQR_X86_64)
    if (std::strcmp(path, "sse2") == 0) {
        *lanes = probeRegisters * Sse2Lanes::width;
        return probeSeconds<Sse2Lanes>(columns, p, q, g);
    }
    if (std::strcmp(path, "avx2") == 0) {
        *lanes = probeRegisters * Avx2Lanes::width;
        return throughputAvx2(columns, p, q, g);
    }
#endif
#if defined(BANDQR_HAS_AVX512)
    if (std::strcmp(path, "avx512") == 0) {
        *lanes = probeRegisters * Avx512Lanes::width;
        return throughputAvx512(columns, p, q, g);
    }
#endif
    return -1.0;
}
