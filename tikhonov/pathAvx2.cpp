// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep on four doubles per AVX2 register.  Compiled for that target
// function by function (the rest of the build stays baseline x86-64) and
// run only where the processor has AVX2 (dispatch.cpp).  Four registers,
// sixteen values of mu, in flight.
#include "batch.h"
#include "lanes.h"

#if defined(BANDQR_X86_64)
#define BANDQR_LANES_TARGET BANDQR_TARGET_AVX2
#include "dividerProbe.h"
#include "sweepBody.h"

namespace bandqr::detail {

namespace {

constexpr int groups = 4;

BANDQR_TARGET_AVX2 void runAvx2(const BatchTask* w, const BatchTask* f, const BatchTask* b)
{
    Batch<Avx2Lanes, groups>::sweep(w, f, b);
}

BANDQR_TARGET_AVX2 double probeAvx2(int rounds)
{
    return dividerProbe<Avx2Lanes>(rounds);
}

}  // namespace

const SweepPath avx2Path = {"avx2", Avx2Lanes::width* groups, runAvx2, probeAvx2, nullptr};

}  // namespace bandqr::detail
#endif
