// SPDX-License-Identifier: BSD-3-Clause
#include "streamTriad.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

#include <benchmark/benchmark.h>

namespace {
const std::size_t triadSize = std::size_t(1) << 26;
}  // namespace

StreamTriad::StreamTriad() : a_(triadSize), b_(triadSize, 1.0), c_(triadSize, 2.0)
{}

double StreamTriad::run(int threads)
{
    auto part = [&](int t, double s) {
        const std::size_t from = triadSize * std::size_t(t) / std::size_t(threads);
        const std::size_t to = triadSize * std::size_t(t + 1) / std::size_t(threads);
        for (std::size_t i = from; i < to; ++i) {
            a_[i] = b_[i] + s * c_[i];
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(part, t, 3.0);
    }
    part(0, 3.0);
    for (std::thread& w : workers) {
        w.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(a_.data());
    return 24.0 * double(triadSize) / seconds;
}

double streamTriad(int threads, int repetitions)
{
    StreamTriad triad;
    triad.run(threads);  // touches the pages
    double best = 0.0;
    for (int r = 0; r < repetitions; ++r) {
        best = std::max(best, triad.run(threads));
    }
    return best;
}
