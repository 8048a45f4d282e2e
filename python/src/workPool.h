// SPDX-License-Identifier: BSD-3-Clause
//
// The sweep's work buffers, kept from call to call.
//
// A fresh block of tens of megabytes costs the page faults of its first
// touch, as much as the arithmetic of a sweep on some machines, so a buffer
// that a call is done with is kept for the next one, up to the limit the
// lease gives (the sweep's budget, solveManyBudget: at least 256 MiB) for
// all kept buffers together, as the MEX gateway keeps its one buffer.  Calls that run
// at the same time (Python threads, the GIL released) each lease a buffer of
// their own; the pool is guarded by a mutex, held only to take or return a
// buffer.  The contents of a leased buffer are undefined.
#ifndef BANDQR_PYTHON_WORK_POOL_H
#define BANDQR_PYTHON_WORK_POOL_H

#include <cstddef>
#include <memory>

class WorkLease {
public:
    // std::bad_alloc if none can be had; the pool keeps it afterwards while
    // the pool's buffers stay within keepBytes (the oldest freed first).
    WorkLease(std::size_t size, std::size_t keepBytes);
    ~WorkLease();  // back to the pool, or freed
    WorkLease(const WorkLease&) = delete;
    WorkLease& operator=(const WorkLease&) = delete;
    double* data() const { return buffer_.get(); }

private:
    std::unique_ptr<double[]> buffer_;
    std::size_t capacity_;
    std::size_t keepLimit_;  // doubles
};

// The bytes of the buffers the pool keeps now: memory a call may count as
// the process's own.
std::size_t pooledWorkBytes();

#endif
