// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep on eight doubles per AVX-512 register.  Compiled for that target
// function by function (the rest of the build stays baseline x86-64) and
// run only where the processor and the operating system have AVX-512F
// (dispatch.cpp).  Four registers, 32 values of mu, in flight: a column's
// two rotations are a chain of about 130 cycles, and four registers of
// divisions and square roots keep the divider that busy.  Its narrower
// form, two registers, 16 mu, serves sweeps of too few mu to give every
// thread a batch of 32.
#include "batch.h"
#include "lanes.h"

// gcc's AVX-512 intrinsics start some results from a self-initialised
// _mm512_undefined_pd(), which its own uninitialised-value warnings flag
// once inlined here (gcc 12); the values are all defined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#if defined(BANDQR_HAS_AVX512)
#define BANDQR_LANES_TARGET BANDQR_TARGET_AVX512
#include "dividerProbe.h"
#include "sweepBody.h"

namespace bandqr::detail {

namespace {

constexpr int groups = 4;
constexpr int narrowerGroups = 2;

BANDQR_TARGET_AVX512 void runAvx512(const BatchTask* w, const BatchTask* f, const BatchTask* b)
{
    Batch<Avx512Lanes, groups>::sweep(w, f, b);
}

BANDQR_TARGET_AVX512 void runAvx512Narrower(const BatchTask* w, const BatchTask* f, const BatchTask* b)
{
    Batch<Avx512Lanes, narrowerGroups>::sweep(w, f, b);
}

BANDQR_TARGET_AVX512 double probeAvx512(int rounds)
{
    return dividerProbe<Avx512Lanes>(rounds);
}

const SweepPath avx512NarrowerPath = {"avx512", Avx512Lanes::width* narrowerGroups, runAvx512Narrower,
                                      probeAvx512, nullptr};

}  // namespace

const SweepPath avx512Path = {"avx512", Avx512Lanes::width* groups, runAvx512, probeAvx512,
                              &avx512NarrowerPath};

}  // namespace bandqr::detail
#endif
