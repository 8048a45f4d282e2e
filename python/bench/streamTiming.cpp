// SPDX-License-Identifier: BSD-3-Clause
//
// The machine's memory bandwidth, for bench_goals.py's ratio of the sweep's
// bytes to it:
//
//   bandqr_stream_timing threads repetitions
//
// STREAM's triad a = b + s*c on three arrays of 2^26 doubles (512 MiB
// each), each thread on its own contiguous share, bytes counted as STREAM
// counts them (24 per index, no write-allocate).  The pages are touched
// first by the threads that use them; prints the best of the repetitions,
// in bytes per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s threads repetitions\n", argv[0]);
        return 2;
    }
    const int threads = std::max(1, std::atoi(argv[1]));
    const int repetitions = std::max(1, std::atoi(argv[2]));
    const std::size_t size = std::size_t(1) << 26;
    std::unique_ptr<double[]> a(new double[size]), b(new double[size]), c(new double[size]);
    auto run = [&](bool first) {
        auto part = [&](int t) {
            const std::size_t from = size * std::size_t(t) / std::size_t(threads);
            const std::size_t to = size * std::size_t(t + 1) / std::size_t(threads);
            for (std::size_t i = from; i < to; ++i) {
                if (first) {
                    b[i] = 1.0;
                    c[i] = 2.0;
                }
                a[i] = b[i] + 3.0 * c[i];
            }
        };
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t) {
            workers.emplace_back(part, t);
        }
        part(0);
        for (std::thread& w : workers) {
            w.join();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    run(true);
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        best = std::min(best, run(false));
    }
    double check = 0.0;
    for (std::size_t i = 0; i < size; i += 4096) {
        check += a[i];
    }
    std::printf("%.9g %g\n", 24.0 * double(size) / best, check);
    return 0;
}
