// SPDX-License-Identifier: BSD-3-Clause
//
// The probe of throughputBound.h for one lane type, compiled by each file
// that includes it for its own target (BANDQR_LANES_TARGET).
#include <chrono>
#include <cstddef>

#ifndef BANDQR_LANES_TARGET
#define BANDQR_LANES_TARGET
#endif

namespace {

// Eight registers in flight: their chains are independent, so only the
// units' throughput limits them.
constexpr int probeRegisters = 8;

volatile double probeSink;

template <class L>
BANDQR_LANES_TARGET double probeSeconds(std::ptrdiff_t columns, double p, double q, double g)
{
    using V = typename L::V;
    const V one = L::broadcast(1.0);
    const V vp = L::broadcast(p), vq = L::broadcast(q), vg = L::broadcast(g);
    const V low = L::broadcast(0.5), high = L::broadcast(2.0);
    V x[probeRegisters];
    for (int r = 0; r < probeRegisters; ++r) {
        x[r] = L::broadcast(0.75 + 0.01 * r);
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::ptrdiff_t i = 0; i < columns; ++i) {
#if defined(__GNUC__) || defined(__clang__)
        _Pragma("GCC unroll 8")
#endif
            for (int r = 0; r < probeRegisters; ++r)
        {
            const V t1 = L::div(vq, x[r]);
            const V c1 = L::div(one, L::sqrt(L::add(L::mul(t1, t1), one)));
            const V t2 = L::div(c1, vp);
            const V c2 = L::div(one, L::sqrt(L::add(L::mul(t2, t2), one)));
            const V y = L::div(c2, vg);
            const V inverse = L::div(one, y);
            x[r] = L::min(L::max(inverse, low), high);
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    double values[L::width];
    double sum = 0.0;
    for (int r = 0; r < probeRegisters; ++r) {
        L::store(values, x[r]);
        for (double v : values) {
            sum += v;
        }
    }
    probeSink = sum;
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace
