// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep on two doubles per SSE2 register: every x86-64 processor.
#include "batch.h"
#include "lanes.h"

#if defined(BANDQR_X86_64)
#include "sweepBody.h"

namespace bandqr::detail {

namespace {

constexpr int groups = 4;

void runSse2(const BatchTask* w, const BatchTask* f, const BatchTask* b)
{
    Batch<Sse2Lanes, groups>::sweep(w, f, b);
}

}  // namespace

const SweepPath sse2Path = {"sse2", Sse2Lanes::width* groups, runSse2, nullptr, nullptr};

}  // namespace bandqr::detail
#endif
