// SPDX-License-Identifier: BSD-3-Clause
//
// A work buffer that a module keeps from one call to the next: fresh blocks
// of tens of megabytes cost the page faults of their first touch, as much
// as the arithmetic of a call on some machines.  The block is kept up to
// 256 MiB, made persistent, and freed when the host unloads the module; only
// a call that succeeds keeps one.  Each module links its own copy, so each
// keeps its own block.
#ifndef BANDQR_KEPT_WORK_H
#define BANDQR_KEPT_WORK_H

#include <cstddef>

// The kept block if it holds `doubles`, else a new mxMalloc block (fresh
// true; half again as large as the kept one where that is more, so that
// calls that grow a little each time find it big enough); null where none
// can be had.  doubles comes back as the block's size.
double* takeWork(std::size_t& doubles, bool& fresh);

// After a call that succeeded: a fresh block within the limit is kept (the
// old one freed), a larger one freed.
void keepWork(double* work, std::size_t doubles, bool fresh);

// After a call that failed: a fresh block is freed, the kept one stays.
void dropWork(double* work, bool fresh);

#endif
