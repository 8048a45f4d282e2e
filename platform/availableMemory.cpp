// SPDX-License-Identifier: BSD-3-Clause
//
// The memory this process can still have (see platform.h).  Linux
// overcommits: an allocation beyond what memory and swap hold succeeds, and
// the out-of-memory killer ends some process once its pages are touched.  So
// the sweep's gateway asks first, from the kernel's own estimate of what it
// can give without swapping out (MemAvailable, which counts the caches it
// can drop) and the free swap, the room left under the process's address
// space limit (ulimit -v) and under the memory limit of its control group
// (cgroup v2's memory.max).  Windows commits what it grants, so its limit
// is the commit charge the process may still add (physical memory and page
// file, GlobalMemoryStatusEx's ullAvailPageFile), and within its address
// space.  macOS grants beyond memory too and compresses or swaps later: its
// estimate is the pages it can hand out without paging (free, inactive,
// purgeable and speculative, host_statistics64) and the swap files' free
// room (sysctl vm.swapusage).  Elsewhere the allocator says no by itself.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The value of the "<name>:" line of /proc/meminfo, in bytes, or SIZE_MAX.
std::size_t meminfo(const char* name)
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) {
        return SIZE_MAX;
    }
    std::size_t bytes = SIZE_MAX;
    char line[256];
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kb = 0;
        if (std::strncmp(line, name, length) == 0 && line[length] == ':' &&
            std::sscanf(line + length + 1, "%llu", &kb) == 1) {
            bytes = static_cast<std::size_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

// The first number in a file, or SIZE_MAX (also for "max").
std::size_t number(const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return SIZE_MAX;
    }
    unsigned long long value = 0;
    const bool read = std::fscanf(file, "%llu", &value) == 1;
    std::fclose(file);
    return read ? static_cast<std::size_t>(value) : SIZE_MAX;
}

std::size_t roomUnder(std::size_t limit, std::size_t used)
{
    if (limit == SIZE_MAX || used == SIZE_MAX) {
        return SIZE_MAX;
    }
    return limit > used ? limit - used : 0;
}

// Room under the address space limit: the limit less the pages mapped now.
std::size_t addressSpaceRoom()
{
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    const std::size_t pages = number("/proc/self/statm");
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::size_t mapped = pages == SIZE_MAX || pageSize <= 0
                                   ? SIZE_MAX
                                   : pages * static_cast<std::size_t>(pageSize);
    return roomUnder(static_cast<std::size_t>(limit.rlim_cur), mapped);
}

// Room under the cgroup v2 memory limit of this process's group.
std::size_t controlGroupRoom()
{
    std::FILE* file = std::fopen("/proc/self/cgroup", "r");
    if (file == nullptr) {
        return SIZE_MAX;
    }
    char line[512];
    char group[512] = "";
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, "0::", 3) == 0) {
            std::snprintf(group, sizeof group, "%s", line + 3);
            group[std::strcspn(group, "\n")] = '\0';
        }
    }
    std::fclose(file);
    if (group[0] != '/') {
        return SIZE_MAX;
    }
    char path[640];
    std::snprintf(path, sizeof path, "/sys/fs/cgroup%s/memory.max", group);
    const std::size_t limit = number(path);
    std::snprintf(path, sizeof path, "/sys/fs/cgroup%s/memory.current", group);
    return roomUnder(limit, number(path));
}

std::size_t smaller(std::size_t a, std::size_t b)
{
    return a < b ? a : b;
}

}  // namespace

std::size_t bandqr::availableMemory()
{
    const std::size_t memory = meminfo("MemAvailable");
    const std::size_t swap = meminfo("SwapFree");
    const std::size_t machine = memory == SIZE_MAX || swap == SIZE_MAX ? memory : memory + swap;
    return smaller(machine, smaller(addressSpaceRoom(), controlGroupRoom()));
}

#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

std::size_t bandqr::availableMemory()
{
    MEMORYSTATUSEX status;
    std::memset(&status, 0, sizeof status);
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) {
        return SIZE_MAX;
    }
    const unsigned long long room = status.ullAvailPageFile < status.ullAvailVirtual ? status.ullAvailPageFile
                                                                                     : status.ullAvailVirtual;
    return room >= SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(room);
}

#elif defined(__APPLE__)
#include <mach/mach.h>
#include <sys/sysctl.h>
#include <sys/types.h>

std::size_t bandqr::availableMemory()
{
    vm_statistics64_data_t pages;
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    vm_size_t pageSize = 0;
    const mach_port_t host = mach_host_self();  // a send right, given back below
    const bool read = host_statistics64(host, HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&pages),
                                        &count) == KERN_SUCCESS &&
                      host_page_size(host, &pageSize) == KERN_SUCCESS && pageSize != 0;
    mach_port_deallocate(mach_task_self(), host);
    if (!read) {
        return SIZE_MAX;
    }
    const unsigned long long free = static_cast<unsigned long long>(pages.free_count) + pages.inactive_count +
                                    pages.purgeable_count + pages.speculative_count;
    unsigned long long bytes = free * pageSize;
    xsw_usage swap;
    std::size_t size = sizeof swap;
    if (sysctlbyname("vm.swapusage", &swap, &size, nullptr, 0) == 0) {
        bytes += swap.xsu_avail;
    }
    return bytes >= SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

#else

std::size_t bandqr::availableMemory()
{
    return SIZE_MAX;
}

#endif
