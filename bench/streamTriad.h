// SPDX-License-Identifier: BSD-3-Clause
//
// The machine's stream bandwidth, the bound of the benchmarks of passes
// over memory, measured in the same run as they are.
#ifndef BANDQR_STREAM_TRIAD_H
#define BANDQR_STREAM_TRIAD_H

#include <vector>

// STREAM's triad a = b + s*c on arrays of 2^26 doubles (512 MiB each), each
// thread on a contiguous share of the index range; bytes counted as STREAM
// counts them (24 per index, no write-allocate).
class StreamTriad {
public:
    StreamTriad();
    // One run on `threads`, in bytes per second.
    double run(int threads);

private:
    std::vector<double> a_, b_, c_;
};

// The best of `repetitions` runs, after one that touches the pages.
double streamTriad(int threads, int repetitions);

#endif
