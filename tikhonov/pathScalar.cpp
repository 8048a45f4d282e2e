// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep on one double per lane: any processor.  Four lanes in flight
// hide the latency of each mu's chain of divisions and square roots.
#include "batch.h"
#include "lanes.h"
#include "sweepBody.h"

namespace bandqr::detail {

namespace {

constexpr int groups = 4;

void runScalar(const BatchTask* w, const BatchTask* f, const BatchTask* b)
{
    Batch<ScalarLanes, groups>::sweep(w, f, b);
}

void runOneLane(const BatchTask* w, const BatchTask* f, const BatchTask* b)
{
    Batch<ScalarLanes, 1>::sweep(w, f, b);
}

}  // namespace

const SweepPath scalarPath = {"scalar", ScalarLanes::width* groups, runScalar, nullptr, nullptr};
const SweepPath oneLanePath = {"scalar", 1, runOneLane, nullptr, nullptr};

}  // namespace bandqr::detail
