// SPDX-License-Identifier: BSD-3-Clause
//
// What the machine and the system give this process: its cores and its
// memory.  The sweep sizes its threads and its buffers by them, and the
// gateways of the sweep and of the choice the work they keep.
#ifndef BANDQR_PLATFORM_H
#define BANDQR_PLATFORM_H

#include <cstddef>

// Whether std::thread exists: libstdc++ built for MinGW-w64's win32 thread
// model has none (no gthreads), and there the threaded kernels run on the
// calling thread alone.  (<cstddef> above defines __GLIBCXX__.)
#if !(defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS))
#define BANDQR_HAS_THREADS 1
#endif

namespace bandqr {

// The bytes this process can still have before the machine runs out of
// memory and swap (Linux: MemAvailable and SwapFree, and the room left under
// the address-space limit, ulimit -v, and the control group's memory.max);
// SIZE_MAX where the system does not say.  A request beyond it would end in
// the allocator's failure or, where memory is overcommitted, in the
// out-of-memory killer (availableMemory.cpp).
std::size_t availableMemory();

namespace detail {

// The cores this process may run on, at least 1 (usableCores.cpp).
int usableCores();

}  // namespace detail

}  // namespace bandqr

#endif
