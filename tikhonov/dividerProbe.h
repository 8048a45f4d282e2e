// SPDX-License-Identifier: BSD-3-Clause
//
// The throughput of the divider and the square-root unit on a lane type, for
// the run-time choice of path (dispatch.cpp): eight registers, each a chain
// v <- c/sqrt(v) of `rounds` steps, independent of each other, so that the
// time is the units' throughput, not their latency.  v stays near
// c^(2/3) = 1.31, a normal number.  Included after lanes.h and with
// BANDQR_LANES_TARGET defined, as sweepBody.h.
#ifndef BANDQR_DIVIDER_PROBE_H
#define BANDQR_DIVIDER_PROBE_H

namespace bandqr::detail {

namespace {

template <class L> BANDQR_LANES_TARGET double dividerProbe(int rounds)
{
    constexpr int chains = 8;
    const typename L::V c = L::broadcast(1.5);
    typename L::V v[chains];
    for (int g = 0; g < chains; ++g) {
        v[g] = L::broadcast(1.0 + g / 16.0);
    }
    for (int r = 0; r < rounds; ++r) {
        for (int g = 0; g < chains; ++g) {
            v[g] = L::div(c, L::sqrt(v[g]));
        }
    }
    typename L::V sum = v[0];
    for (int g = 1; g < chains; ++g) {
        sum = L::add(sum, v[g]);
    }
    double lanes[L::width];
    L::store(lanes, sum);
    return lanes[0];
}

}  // namespace

}  // namespace bandqr::detail

#endif
