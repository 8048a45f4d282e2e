// SPDX-License-Identifier: BSD-3-Clause
//
// A work buffer that a module keeps from one call to the next: fresh blocks
// of tens of megabytes cost the page faults of their first touch, as much
// as the arithmetic of a call on some machines.  The block is kept up to a
// limit the caller gives (the sweep's budget, solveManyBudget: at least
// 256 MiB), made persistent, and freed when the host unloads the module
// (clear, or exit); only a call that succeeds keeps one.  Each module links
// its own copy, so each keeps its own block.
#ifndef BANDQR_KEPT_WORK_H
#define BANDQR_KEPT_WORK_H

#include <cstddef>

namespace bandqr::detail {

// The bytes of the block kept now (0 if none): memory a call may count as
// its own, since takeWork frees it before it makes a larger one.
std::size_t keptWorkBytes();

// The kept block if it holds `doubles`, else a new mxMalloc block (fresh
// true; half again as large as the kept one where that is more and within
// limitBytes, so that calls that grow a little each time find it big
// enough), the kept one freed first; null where none can be had.  doubles
// comes back as the block's size.
double* takeWork(std::size_t& doubles, bool& fresh, std::size_t limitBytes);

// After a call that succeeded: a fresh block within limitBytes is kept, a
// larger one freed.
void keepWork(double* work, std::size_t doubles, bool fresh, std::size_t limitBytes);

// After a call that failed: a fresh block is freed; a kept one that served
// the call stays.
void dropWork(double* work, bool fresh);

}  // namespace bandqr::detail

#endif
