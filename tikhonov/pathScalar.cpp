// The sweep on one double per lane: any processor.  Four lanes in flight
// hide the latency of each mu's chain of divisions and square roots.
#include "batch.h"
#include "lanes.h"
#include "sweepBody.h"

namespace {

constexpr int groups = 4;

void runScalar(const BatchTask& task)
{
    Batch<ScalarLanes, groups>::run(task);
}

}  // namespace

const SweepPath scalarPath = {"scalar", ScalarLanes::width * groups, runScalar};
