// SPDX-License-Identifier: BSD-3-Clause
//
// The part of macOS's Mach interface that platform/availableMemory.cpp
// uses, declared with the types and signatures of Apple's headers, so that
// its macOS branch compiles (-fsyntax-only) where no macOS SDK is.  Nothing
// here is defined or linked.
#ifndef BANDQR_TESTS_MACOS_MACH_H
#define BANDQR_TESTS_MACOS_MACH_H

#include <cstdint>

typedef int kern_return_t;
typedef unsigned int natural_t;
typedef natural_t mach_port_t;
typedef mach_port_t host_t;
typedef mach_port_t ipc_space_t;
typedef natural_t mach_port_name_t;
typedef natural_t mach_msg_type_number_t;
typedef int host_flavor_t;
typedef int* host_info64_t;
typedef unsigned long vm_size_t;

struct vm_statistics64 {
    natural_t free_count;
    natural_t active_count;
    natural_t inactive_count;
    natural_t wire_count;
    std::uint64_t zero_fill_count;
    std::uint64_t reactivations;
    std::uint64_t pageins;
    std::uint64_t pageouts;
    std::uint64_t faults;
    std::uint64_t cow_faults;
    std::uint64_t lookups;
    std::uint64_t hits;
    std::uint64_t purges;
    natural_t purgeable_count;
    natural_t speculative_count;
};
typedef struct vm_statistics64 vm_statistics64_data_t;

#define KERN_SUCCESS 0
#define HOST_VM_INFO64 4
#define HOST_VM_INFO64_COUNT                                                                                 \
    (static_cast<mach_msg_type_number_t>(sizeof(vm_statistics64_data_t) / sizeof(int)))

mach_port_t mach_host_self(void);
mach_port_t mach_task_self(void);
kern_return_t host_statistics64(host_t host, host_flavor_t flavor, host_info64_t info,
                                mach_msg_type_number_t* count);
kern_return_t host_page_size(host_t host, vm_size_t* size);
kern_return_t mach_port_deallocate(ipc_space_t task, mach_port_name_t name);

#endif
