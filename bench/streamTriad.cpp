// SPDX-License-Identifier: BSD-3-Clause
#include "streamTriad.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

double streamTriad(int threads, int repetitions)
{
    const std::size_t size = std::size_t(1) << 26;
    std::vector<double> a(size), b(size, 1.0), c(size, 2.0);
    auto part = [&](int t, double s) {
        const std::size_t from = size * std::size_t(t) / std::size_t(threads);
        const std::size_t to = size * std::size_t(t + 1) / std::size_t(threads);
        for (std::size_t i = from; i < to; ++i) {
            a[i] = b[i] + s * c[i];
        }
    };
    double best = 0.0;
    for (int r = 0; r < repetitions + 1; ++r) {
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
        benchmark::DoNotOptimize(a.data());
        if (r > 0) {  // the first touches the pages
            best = std::max(best, 24.0 * double(size) / seconds);
        }
    }
    return best;
}
