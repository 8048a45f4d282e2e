// SPDX-License-Identifier: BSD-3-Clause
//
// sysctlbyname and the swap usage record of macOS's sys/sysctl.h, as
// tests/cross/macos/mach/mach.h declares the Mach calls: for a syntax-only
// compile of availableMemory.cpp's macOS branch.
#ifndef BANDQR_TESTS_MACOS_SYSCTL_H
#define BANDQR_TESTS_MACOS_SYSCTL_H

#include <cstddef>
#include <cstdint>

struct xsw_usage {
    std::uint64_t xsu_total;
    std::uint64_t xsu_avail;
    std::uint64_t xsu_used;
    std::uint32_t xsu_pagesize;
    int xsu_encrypted;
};

int sysctlbyname(const char* name, void* old, std::size_t* oldSize, void* replacement,
                 std::size_t replacementSize);

#endif
