// SPDX-License-Identifier: BSD-3-Clause
//
// The machine's stream bandwidth, the bound of the benchmarks of passes
// over memory, measured in the same run as they are.
#ifndef BANDQR_STREAM_TRIAD_H
#define BANDQR_STREAM_TRIAD_H

// STREAM's triad a = b + s*c on arrays of 2^26 doubles (512 MiB each), each
// thread on a contiguous share of the index range; bytes counted as STREAM
// counts them (24 per index, no write-allocate).  The best of
// `repetitions`, in bytes per second.
double streamTriad(int threads, int repetitions);

#endif
