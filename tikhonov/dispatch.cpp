// SPDX-License-Identifier: BSD-3-Clause
//
// The choice of the sweep's SIMD path, made once per process at run time.
//
// AVX2 needs the processor's flag and the operating system's saving of the
// 256-bit registers (OSXSAVE and the XMM and YMM bits of XCR0); SSE2 is part
// of x86-64.  BANDQR_SIMD=scalar|sse2|avx2 in the environment chooses a path
// instead, if this processor runs it (so every path can be tested on one
// machine); any other value is ignored.
#include <cstdlib>
#include <cstring>

#include "batch.h"

#if defined(__x86_64__) || defined(_M_X64)
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace {

#if defined(__x86_64__) || defined(_M_X64)
bool processorHasAvx2()
{
    unsigned int r[4] = {0, 0, 0, 0};  // eax, ebx, ecx, edx
    unsigned long long xcr0 = 0;
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) {
        return false;
    }
    __cpuid(info, 1);
    const bool osxsave = (info[2] & (1 << 27)) != 0;
    const bool avx = (info[2] & (1 << 28)) != 0;
    if (!osxsave || !avx) {
        return false;
    }
    xcr0 = _xgetbv(0);
    __cpuidex(info, 7, 0);
    r[1] = static_cast<unsigned int>(info[1]);
#else
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    __get_cpuid(1, &r[0], &r[1], &r[2], &r[3]);
    const bool osxsave = (r[2] & (1u << 27)) != 0;
    const bool avx = (r[2] & (1u << 28)) != 0;
    if (!osxsave || !avx) {
        return false;
    }
    unsigned int low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(high) << 32) | low;
    __get_cpuid_count(7, 0, &r[0], &r[1], &r[2], &r[3]);
#endif
    const bool registersSaved = (xcr0 & 0x6) == 0x6;
    const bool avx2 = (r[1] & (1u << 5)) != 0;
    return registersSaved && avx2;
}
#endif

const char* requestedPath()
{
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
    return std::getenv("BANDQR_SIMD");
}

const SweepPath& choosePath()
{
    const SweepPath* paths[3];
    const int count = availablePaths(paths, 3);
    const char* requested = requestedPath();
    if (requested != nullptr) {
        for (int k = 0; k < count; ++k) {
            if (std::strcmp(requested, paths[k]->name) == 0) {
                return *paths[k];
            }
        }
    }
    return *paths[count - 1];
}

}  // namespace

int availablePaths(const SweepPath* paths[], int capacity)
{
    int count = 0;
    if (count < capacity) {
        paths[count++] = &scalarPath;
    }
#if defined(__x86_64__) || defined(_M_X64)
    if (count < capacity) {
        paths[count++] = &sse2Path;
    }
    if (count < capacity && processorHasAvx2()) {
        paths[count++] = &avx2Path;
    }
#endif
    return count;
}

const SweepPath& sweepPath()
{
    static const SweepPath& chosen = choosePath();
    return chosen;
}
