// SPDX-License-Identifier: BSD-3-Clause
//
// The cores this process may run on.  On Linux that is its affinity mask
// (taskset, cgroups' cpusets): hardware_concurrency() counts every core of
// the machine.  Elsewhere the standard library's count.
#include <thread>

#include "platform.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace bandqr::detail {

int usableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
#endif
    const unsigned int count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace bandqr::detail
