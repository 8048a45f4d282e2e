// SPDX-License-Identifier: BSD-3-Clause
//
// The memory a gateway's call may take, for the gateways that run the sweep
// (the sweep's and the choice's): what the machine can still give, and how
// large a work block the module keeps for its next call.  A call of many
// bytes asks first, so that a request beyond the machine fails before
// anything is made rather than in the out-of-memory killer once its pages
// are touched; a small call does not ask (asking costs some microseconds,
// as much as a small sweep).
#ifndef BANDQR_WORK_BUDGET_H
#define BANDQR_WORK_BUDGET_H

#include <cstddef>

namespace bandqr::detail {

struct WorkBudget {
    // Whether the system was asked: the call makes 64 MiB or more.
    bool checked;
    // The bytes the call can have: the memory the machine can still give
    // (availableMemory) and the block the module keeps now, which takeWork
    // frees before it makes a larger one; SIZE_MAX where not asked or where
    // the system does not say.
    std::size_t available;
    // The block is kept up to this size: the sweep's budget for outputs of
    // outputBytes on a machine that can still give `available`
    // (solveManyBudget), at least 256 MiB.
    std::size_t keepLimit;
};

// For a call that makes `bytes` in all (outputs and work), outputBytes of
// them its outputs.
WorkBudget workBudget(double bytes, double outputBytes);

}  // namespace bandqr::detail

#endif
